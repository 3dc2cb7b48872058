#include "app/ui/ControllerSetupSource.h"

#include "controller/ControllerInternals.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

namespace
{
class ControllerSetupSourceTest : public ControllerFixture
{
protected:
    ControllerSetupSourceTest()
    {
        start();
        placeInGroup ("Q201A", 0x10A001, 1, 0);
    }
};
} // namespace

// While the controller thread runs, the start page's summary is the snapshot that thread handed
// over last, never the setup it may be changing (nor a wait for its lock); while none runs, the
// setup as it is: here a snapshot that disagrees with it.
TEST_F (ControllerSetupSourceTest, TheSummaryIsTheHandedOverSnapshotWhileTheControllerThreadRuns)
{
    auto& context = ControllerInternals::context (*controller);
    auto snapshot = controller->makeSnapshot();
    ASSERT_EQ (snapshot.devices.size(), 1u);
    snapshot.setupName = "Handed over";
    snapshot.devices.clear();
    context.snapshots.handOver (snapshot);
    const ControllerSetupSource source (*controller);
    {
        BusyControllerThread busy (context);
        const auto state = source.getState();

        EXPECT_EQ (state.name, "Handed over");
        EXPECT_EQ (state.devices, 0);
        EXPECT_EQ (state.onlineDevices, 0);
        EXPECT_EQ (controller->latestSnapshot()->setupName, "Handed over");
    }

    const auto state = source.getState();
    EXPECT_EQ (state.devices, 1) << "while none runs, the setup";
    EXPECT_EQ (controller->latestSnapshot()->devices.size(), 1u);
}
