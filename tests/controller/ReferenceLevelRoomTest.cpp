// The standard loudness run against the controller on the simulated network in a listening room:
// the microphone hears the monitor's reference noise at the master level plus the monitor's
// sensitivity, so the search ends where the room reaches the target and the calibrated level
// follows from it.

#include "calibration/ReferenceLevelRun.h"
#include "controller/ControllerReferenceLevelTarget.h"
#include "devices/SpeakerGroup.h"
#include "network/KNetAdapterNode.h"
#include "sim/RequestDecoder.h"
#include "sim/SimListeningRoom.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
class ReferenceLevelRoomTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitorId = 0x203A01;

    ReferenceLevelRoomTest()
    {
        network->setListeningRoom (room);
        start();
        controller->getAdapterNode()->refresh (true);
        monitor = &placeInGroup ("Q203A", monitorId, 1, 0);
        discoverAndSync();
        // The network supervised, as the controller's thread keeps it: the monitor is seen online.
        for (int step = 0; step < 4; ++step)
            controller->supervise();
        setup().getActiveGroup()->setLoudness (-23, 73, -120.0f);
    }

    ReferenceLevelRun::Result runSearch()
    {
        ControllerReferenceLevelTarget target (*controller);
        ImmediateJobProgress progress;
        progress.eachWait = [this] { controller->supervise(); };
        ReferenceLevelRun run (target);
        run.run (progress);
        return run.getResult();
    }

    /** The master levels sent, in whole dB, repeats left out. */
    std::vector<int> masterLevels() const
    {
        std::vector<int> levels;

        for (const auto& frame : broadcasts (0x1F))
        {
            if (frame.size() != 5)
                continue;

            const auto field = (uint32_t (frame[2]) << 16) | (uint32_t (frame[3]) << 8) | frame[4];
            const auto db = static_cast<int> (std::lround (sim::RequestDecoder::gainFieldToDb (field)));

            if (levels.empty() || levels.back() != db)
                levels.push_back (db);
        }

        return levels;
    }

    std::shared_ptr<sim::SimListeningRoom> room = std::make_shared<sim::SimListeningRoom>();
    KNetDevice* monitor = nullptr;
};
} // namespace

TEST_F (ReferenceLevelRoomTest, TheSearchEndsWhereTheRoomReachesTheTarget)
{
    struct Case
    {
        double sensitivity;
        std::vector<int> trialLevels; // from the start at -30 dB to the level the room reaches 73 dB SPL at
        float calibratedDb;           // the last trial level - 8 (K = -23)
    };

    const Case cases[] = {
        {95.0, {-30, -24, -22}, -30.0f}, // 65, 71, 73 dB SPL
        {88.0, {-30, -24, -18, -15}, -23.0f},
        {100.0, {-30, -27}, -35.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sensitivity);
        room->setSensitivity (monitorId, c.sensitivity);
        setup().getActiveGroup()->setLoudness (-23, 73, -120.0f);
        network->clearReceivedFrames();

        const auto result = runSearch();

        EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::succeeded);
        EXPECT_FLOAT_EQ (result.calibratedDb, c.calibratedDb);

        int signalLufs = 0, targetSpl = 0;
        float stored = 0.0f;
        setup().getActiveGroup()->getLoudness (signalLufs, targetSpl, stored);
        EXPECT_FLOAT_EQ (stored, c.calibratedDb);

        auto levels = masterLevels();
        ASSERT_FALSE (levels.empty());
        EXPECT_LE (levels.back(), -120) << "the run ends with the system silent";
        levels.erase (std::remove_if (levels.begin(), levels.end(), [] (int db) { return db <= -120; }), levels.end());
        EXPECT_EQ (levels, c.trialLevels);
    }
}

TEST_F (ReferenceLevelRoomTest, AMonitorTooQuietForTheTargetFailsAtTheTopAndStoresNothing)
{
    room->setSensitivity (monitorId, 70.0); // 70 dB SPL at 0 dB: the target is out of reach

    const auto result = runSearch();

    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::failed);
    int signalLufs = 0, targetSpl = 0;
    float stored = 0.0f;
    setup().getActiveGroup()->getLoudness (signalLufs, targetSpl, stored);
    EXPECT_FLOAT_EQ (stored, -120.0f);

    // The noise is off again: the room hears only its background (35 dB SPL, reported - 114).
    controller->supervise();
    controller->supervise();
    EXPECT_EQ (controller->getAdapterNode()->getMicrophoneLevelDb(), 35 - 114);
}
