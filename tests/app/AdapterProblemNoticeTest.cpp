#include "app/AdapterProblemNotice.h"

#include "support/RefusedAdapter.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

// The box that says why the adapter cannot be opened comes once, the first time a snapshot carries
// the reason: at the start (the notice made after the first cycle found it) or later (a cycle after
// the notice was made). The program keeps trying meanwhile; the adapter coming and going again,
// refused again, brings no second box.
TEST (AdapterProblemNoticeTest, TellsOnceWhenTheAdapterCannotBeOpened)
{
    RefusedAdapter refused;
    SnapshotPublisher publisher (refused.getController());
    ScriptedPrompts atTheStart, later;

    AdapterProblemNotice madeLater (publisher, later);
    EXPECT_TRUE (later.reports.empty()) << "nothing found yet";

    refused.cycle();
    ASSERT_EQ (later.reports.size(), 1u);
    EXPECT_EQ (later.reports[0].title, "ORV Adapter");
    EXPECT_EQ (later.reports[0].message, RefusedAdapter::told);

    AdapterProblemNotice madeAfterTheStart (publisher, atTheStart);
    ASSERT_EQ (atTheStart.reports.size(), 1u) << "the snapshot at hand already carries it";
    EXPECT_EQ (atTheStart.reports[0].message, RefusedAdapter::told);

    refused.cycle();
    refused.allowOpen();
    refused.cycle();
    EXPECT_TRUE (publisher.snapshot().adapter.online) << "the program kept trying";

    refused.refuseOpen();
    refused.getNetwork().unplug();
    refused.cycle();
    refused.getNetwork().plugBack();
    refused.cycle();
    refused.cycle();
    EXPECT_FALSE (publisher.snapshot().adapter.online);
    EXPECT_EQ (publisher.snapshot().adapter.openProblem, "Permission denied");
    EXPECT_EQ (later.reports.size(), 1u) << "told once";
    EXPECT_EQ (atTheStart.reports.size(), 1u) << "told once";
}
