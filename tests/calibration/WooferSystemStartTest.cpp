/*
 * Runs the start checks of WooferSystemStart against a scripted system and scripted answers,
 * without devices, network or windows. A fake holds one answer per check and logs each question
 * put to it; a helper chains confirm, askCloud and decide into one decision. The first test goes
 * through a table of failures and compares the decision, the last box shown and the last check
 * asked, which together show where the start stopped. The second pins texts, button labels and the
 * cloud flag.
 */
#include "calibration/WooferSystemStart.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace
{
/** The system the checks see, and what they asked of it. */
struct FakeSystem
{
    // The defaults let a start through, so a case changes only what it is about. memberOffline is
    // the inverted one: true is its failing value.
    bool paired = true, adapter = true, memberOffline = false, microphone = true, server = true, localFile = true,
         download = true;
    // 0 passes, -1 ends in "Microphone level problem", and 1 asks the background noise question,
    // which the user may answer with Yes to go on.
    int level = 0;
    // Names in the order asked. Setting the cloud flag adds no entry, so the last name is always a
    // check.
    juce::StringArray asked;
    int cloudFlag = -1; // -1: never set

    // The lambdas hold this, so the FakeSystem must outlive the probe and stay where it is; a
    // field changed after this call still counts.
    WooferSystemStart::Probe probe()
    {
        WooferSystemStart::Probe p;
        p.pairsComplete = [this] { return note ("pairs", paired); };
        p.adapterOnline = [this] { return note ("adapter", adapter); };
        p.markMembersFindOffline = [this] { return note ("members", memberOffline); };
        p.microphoneLevel = [this]
        {
            asked.add ("level");
            return level;
        };
        p.microphoneConnected = [this] { return note ("microphone", microphone); };
        p.setCloudCalibration = [this] (bool cloud) { cloudFlag = cloud ? 1 : 0; };
        p.cloud.serverAnswers = [this] (JobStop) { return note ("server", server); };
        p.cloud.microphoneFileLocal = [this] { return note ("local file", localFile); };
        p.cloud.downloadMicrophoneFile = [this] (JobStop) { return note ("download", download); };
        return p;
    }

    // Logs before answering, so a check that fails is still the last name in the list.
    bool note (const char* what, bool answer)
    {
        asked.add (what);
        return answer;
    }
};

/** The start's three steps one after the other, as the page takes them. */
WooferSystemStart::Decision check (const WooferSystemStart::Probe& probe, PromptService& prompts, bool localChosen)
{
    // Read right after confirm returns, so the callback has to run inside that call. The prompts
    // therefore need their answers queued beforehand; a later callback would write to a local that
    // is gone.
    bool confirmed = false;
    WooferSystemStart::confirm (probe, prompts, [&confirmed] { confirmed = true; });

    // Rows refused here expect start to be false, so they rely on that being the default of
    // Decision.
    if (!confirmed)
        return {};

    // Gets only probe.cloud and no prompts, so what it finds can reach the user only through
    // decide.
    const auto answers = WooferSystemStart::askCloud (probe.cloud, localChosen, JobStop());
    return WooferSystemStart::decide (probe, answers, prompts, localChosen);
}
} // namespace

TEST (WooferSystemStartTest, EachCheckStopsTheStartWithItsOwnBox)
{
    // One row: what is broken, which optimiser is chosen, the user's answers in order, and where
    // the start must end.
    struct Case
    {
        const char* what;
        std::function<void (FakeSystem&)> change;
        bool local;
        std::vector<bool> answers;
        const char* title; // of the last box or question; "" when the start goes on
        const char* lastAsked;
        bool starts;
    };

    // Both level rows end with "microphone", not "level": the connection is still asked about
    // after the level was read, even when that level is bad.
    const Case cases[] = {
        {"pairs missing",
         [] (FakeSystem& s) { s.paired = false; },
         false,
         {true},
         "Select the woofer extension and monitor pair(s)",
         "pairs",
         false},
        {"pairs first, the adapter offline too",
         [] (FakeSystem& s)
         {
             // With two faults at once, the title and the last name prove that the pairs are
             // checked first and the adapter is never reached.
             s.paired = false;
             s.adapter = false;
         },
         false,
         {},
         "Select the woofer extension and monitor pair(s)",
         "pairs",
         false},
        {"adapter offline",
         [] (FakeSystem& s) { s.adapter = false; },
         false,
         {},
         "KNet adapter offline",
         "adapter",
         false},
        {"a member offline: no microphone measured",
         [] (FakeSystem& s) { s.memberOffline = true; },
         false,
         {},
         "Loudspeakers Offline",
         "members",
         false},
        {"no microphone",
         [] (FakeSystem& s) { s.microphone = false; },
         false,
         {},
         "Microphone not connected",
         "microphone",
         false},
        {"microphone too low",
         [] (FakeSystem& s) { s.level = -1; },
         false,
         {},
         "Microphone level problem",
         "microphone",
         false},
        {"noise answered No",
         [] (FakeSystem& s) { s.level = 1; },
         false,
         {false},
         "High background noise level",
         "microphone",
         false},
        {"noise answered Yes, start refused",
         [] (FakeSystem& s) { s.level = 1; },
         false,
         {true, false},
         "Start BassWeld",
         "microphone",
         false},
        {"start refused", [] (FakeSystem&) {}, false, {false}, "Start BassWeld", "microphone", false},
        {"cloud server down",
         [] (FakeSystem& s) { s.server = false; },
         false,
         {true},
         "Cloud connection error",
         "server",
         false},
        {"cloud ready", [] (FakeSystem&) {}, false, {true}, "Start BassWeld", "server", true},
        {"local: server down does not matter",
         [] (FakeSystem& s) { s.server = false; },
         true,
         {true},
         "Start BassWeld",
         "local file",
         true},
        {"local: mic file missing, downloaded",
         [] (FakeSystem& s) { s.localFile = false; },
         true,
         {true},
         "Start BassWeld",
         "download",
         true},
        {"local: mic file missing, not downloadable",
         [] (FakeSystem& s)
         {
             // A missing file alone is not enough to stop the start, as the row before shows; the
             // download has to fail too.
             s.localFile = false;
             s.download = false;
         },
         true,
         {true},
         "Error",
         "download",
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeSystem system;
        c.change (system);
        ScriptedPrompts prompts;
        // Queued in asking order: {true, false} accepts the noise and then refuses the start.
        for (bool answer : c.answers)
            prompts.answer (answer);

        const auto decision = check (system.probe(), prompts, c.local);

        EXPECT_EQ (decision.start, c.starts);
        // On an empty list the index is -1, for which juce::StringArray gives an empty string, so
        // the check fails instead of crashing.
        EXPECT_EQ (system.asked[system.asked.size() - 1], c.lastAsked) << system.asked.joinIntoString (", ");

        // A report outranks a question because it comes after it: with the server down, "Start
        // BassWeld" was answered Yes first, yet "Cloud connection error" ended the start. A start
        // that goes on leaves "Start BassWeld" here.
        juce::String lastTitle;
        if (!prompts.reports.empty())
            lastTitle = prompts.reports.back().title;
        else if (!prompts.questions.empty())
            lastTitle = prompts.questions.back().title;
        EXPECT_EQ (lastTitle, c.title);

        if (decision.start)
        {
            EXPECT_TRUE (prompts.reports.empty());
            EXPECT_EQ (decision.useLocalOptimiser, c.local);
            EXPECT_EQ (system.cloudFlag, c.local ? 0 : 1);
        }
    }
}

TEST (WooferSystemStartTest, TheTextsAndButtonsAreTheUsersOwn)
{
    FakeSystem system;
    system.paired = false;
    ScriptedPrompts prompts;

    check (system.probe(), prompts, false);

    ASSERT_EQ (prompts.questions.size(), 1u);
    // Only the beginning is compared, letter for letter; what follows it in the message may change
    // without failing here.
    EXPECT_TRUE (prompts.questions[0].message.startsWith ("Please select the woofer extenxsion and monitor pair(s)"));

    FakeSystem ready;
    ScriptedPrompts startPrompts;
    startPrompts.answer (false);
    check (ready.probe(), startPrompts, false);
    ASSERT_EQ (startPrompts.questions.size(), 1u);
    EXPECT_EQ (startPrompts.questions[0].okText, "Start");
    EXPECT_EQ (startPrompts.questions[0].cancelText, "Cancel");
    EXPECT_EQ (ready.cloudFlag, -1) << "a refused start changes no flag";

    FakeSystem local;
    local.localFile = false;
    local.download = false;
    ScriptedPrompts localPrompts;
    localPrompts.answer (true);
    check (local.probe(), localPrompts, true);
    ASSERT_EQ (localPrompts.reports.size(), 1u);
    EXPECT_TRUE (localPrompts.reports[0].message.startsWith ("Microphone correction file could not be downloaded."));
    EXPECT_EQ (localPrompts.icons[0], PromptService::Icon::warning);
    EXPECT_EQ (local.cloudFlag, 0) << "the flag is set before the file is looked for";
}
