/*
 * Sweeps a paired subwoofer and monitor in a simulated room whose phase offset the test knows,
 * then compares the phase left in the subwoofer's model with that offset. The fixture builds the
 * network and the pair; runSweep joins the controller to the run and lets the controller do one
 * cycle in each wait, so that microphone levels come in while the run waits. The room is shared by
 * fixture and network, so a test sets offsets, noise or a failure point on it before sweeping. The
 * tests of failure and cancelling give the model a phase first and expect it back. The last test
 * sweeps nothing and checks the reported level alone.
 */
#include "calibration/SyncTuneRun.h"
#include "controller/ControllerPhaseAlignmentTarget.h"
#include "network/KNetAdapterNode.h"
#include "sim/RequestDecoder.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"

namespace
{
/** A subwoofer paired with a monitor on the simulated network, in the listening room. */
class SyncTuneSweepTest : public ControllerFixture
{
protected:
    // The serial numbers are also the keys under which the room keeps phase offsets and
    // sensitivities.
    static constexpr uint32_t subId = 0x402A01, monitorId = 0x201A01;

    SyncTuneSweepTest() { build ("Q201A", 1676); }

    /** The subwoofer and its partner monitor of this model and DSP software, on a new network. */
    void build (const juce::String& monitorModel, int monitorSoftware, const juce::String& subModel = "Q402A")
    {
        // The controller goes before the network it was started on is replaced. After a rebuild,
        // sub and monitor must not be used until they are set again below.
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        network->getAdapter().setSoftwareVersion (2705);
        // Each new network gets the same room object, so room settings outlast a rebuild. A test
        // that builds in a loop therefore sets its offset again for each case.
        network->setListeningRoom (room);
        start();
        controller->getAdapterNode()->refresh (true);
        sub = &placeInGroup (subModel, subId, 1, 0);
        addModel (monitorModel, monitorId).setDspSoftwareVersion (monitorSoftware);
        discoverAndSync();

        // The monitor is put on the network and not placed in the group by hand, so the
        // controller's own device for it has to be looked up by serial number after discovery.
        for (auto* device : controller->copyDeviceList())
            if (device->getSerialNumber() == monitorId)
                monitor = device;

        monitor->getPlacementLabel (1, 1, KNetDevice::defaultLayer, false);
        monitor->getModel()->setGroupOn (true);
        monitor->setLayoutState (DeviceStateCode::normal);
        // The pairing is a text, the monitor's display name, so it can be stored only once the
        // monitor has been found.
        sub->getModel()->setPhaseCalibratedWith (monitor->getDisplayModelName());
    }

    // getPhase answers through its argument. 12345 is no possible phase, so a getPhase that writes
    // nothing makes the comparison fail instead of passing on a leftover 0.
    int storedPhase() const
    {
        int phase = 12345;
        sub->getModel()->getPhase (phase);
        return phase;
    }

    SyncTuneRun::Result runSweep (int stopAfterWaits = -1)
    {
        ControllerPhaseAlignmentTarget target (*controller);
        ImmediateJobProgress progress;
        // One cycle for each wait stands for the controller thread. The cycle pings the adapter;
        // without it the run would wait and find no new level.
        progress.eachWait = [this] { controller->supervise(); };
        progress.stopAfterWaits = stopAfterWaits;
        SyncTuneRun runner (target);
        runner.run (progress);
        return runner.getResult();
    }

    // Created before the constructor's body runs, because build hands it to the network at once.
    std::shared_ptr<sim::SimListeningRoom> room = std::make_shared<sim::SimListeningRoom>();
    KNetDevice* sub = nullptr;
    KNetDevice* monitor = nullptr;
};
} // namespace

TEST_F (SyncTuneSweepTest, TheStoredPhaseIsTheRoomsHiddenPhase)
{
    struct Case
    {
        const char* monitor;
        int software;
        int hidden;
        int stored;
    };

    // Model and software version have to be in place before discovery, hence a new network for
    // each case. At 1676 the offset itself is stored. At 1675 the result is half a turn away and
    // stays within -180 to 180: 90 - 180 = -90, and -165 + 180 = 15.
    for (const auto& k : {Case{"Q201A", 1676, -165, -165}, Case{"Q201A", 1676, 0, 0}, Case{"Q201A", 1676, 90, 90},
                          Case{"Q201A", 1676, 180, 180}, Case{"Q605A", 1676, 90, 90}, Case{"Q605A", 1676, -45, -45},
                          // An old Q201A keeps the lowest phase as it was measured: half a turn away.
                          Case{"Q201A", 1675, 90, -90}, Case{"Q201A", 1675, -165, 15}})
    {
        SCOPED_TRACE (juce::String (k.monitor) + " " + juce::String (k.software) + " " + juce::String (k.hidden));
        build (k.monitor, k.software);
        room->setPhaseOffset (subId, k.hidden);

        const auto result = runSweep();

        // Without a stored pair, the phase compared below would say nothing about the sweep.
        ASSERT_EQ (result.pairsStored, 1);
        EXPECT_TRUE (result.failedPairs.isEmpty());
        EXPECT_EQ (storedPhase(), k.stored);
    }
}

TEST_F (SyncTuneSweepTest, FirstGenerationSubwooferFindsTheHiddenPhase)
{
    for (const auto* monitorModel : {"Q201A", "Q605A"})
    {
        SCOPED_TRACE (monitorModel);
        // Another subwoofer model with the same monitor software as above: the offset is stored as
        // it is, with no half turn, for both monitors.
        build (monitorModel, 1676, "Q502A");
        room->setPhaseOffset (subId, -45);

        const auto result = runSweep();

        EXPECT_TRUE (result.failedPairs.isEmpty());
        EXPECT_EQ (storedPhase(), -45);
    }
}

// The dip lies half a turn from the offset, 105 - 180 = -75. If the level left from the trial
// before were counted as the reading at -75, the dip would be noted at the wrong trial phase and
// the stored phase would miss 105.
TEST_F (SyncTuneSweepTest, ALevelTheAdapterGaveBeforeTheTrialPhaseIsNotTakenForIt)
{
    // The dip at the trial phase -75, the eighth reading: the controller thread's cycle (which
    // pings the adapter) comes only in every second pause of the run, as on a busy machine, so
    // that the eighth pause brings no new level.
    room->setPhaseOffset (subId, 105);

    for (int i = 0; i < Supervision::discoveryCycle; ++i)
        controller->supervise(); // the start-up's cycles are behind it

    // Put together by hand, because runSweep's hook would do a cycle in each wait.
    ControllerPhaseAlignmentTarget target (*controller);
    ImmediateJobProgress progress;
    progress.eachWait = [this, &progress]
    {
        if (progress.waits % 2 == 0)
            controller->supervise();
    };
    SyncTuneRun runner (target);
    runner.run (progress);

    EXPECT_EQ (runner.getResult().pairsStored, 1);
    EXPECT_EQ (storedPhase(), 105) << "the level of the phase before is no reading of this one";
}

TEST_F (SyncTuneSweepTest, NoiseOfAFewDecibelsStillFindsTheDip)
{
    auto settings = room->getSettings();
    settings.noiseDb = 2.0;
    settings.seed = 42;
    // With the offset at -60 and a tolerance of 15, a stored phase from -75 to -45 passes.
    settings.phaseOffsets[subId] = -60.0;
    room->setSettings (settings);

    runSweep();

    EXPECT_NEAR (storedPhase(), -60, 15) << "the dip is 30 dB deep; the noise moves it one step at most";
}

TEST_F (SyncTuneSweepTest, AMicrophonePulledMidRunStoresNothing)
{
    auto settings = room->getSettings();
    settings.phaseOffsets[subId] = 90.0;
    // The limit is a total count of pings, so those already made by the set-up are added: the
    // microphone goes 5 + 12 = 17 pings from here.
    settings.pulledAfterPings = room->getPingCount() + 5 + 12; // the countdown's and half the sweep's
    room->setSettings (settings);
    // A known phase to come back to: the sweep sets trial phases of its own, and a failed pair has
    // to end on this one.
    sub->getModel()->setPhase (30, false);

    const auto result = runSweep();

    EXPECT_EQ (result.failedPairs, juce::StringArray (sub->getDisplayModelName()));
    EXPECT_EQ (storedPhase(), 30) << "the phase as before";
    EXPECT_FALSE (controller->getAdapterNode()->isMicrophonePresent());
    EXPECT_EQ (controller->getAdapterNode()->getMicrophoneLevelDb(), -186);
}

TEST_F (SyncTuneSweepTest, FrozenReadingsStoreNothing)
{
    auto settings = room->getSettings();
    // The freeze begins one ping from here, so nearly the whole sweep falls into it. Readings that
    // do not change show no dip, and the pair must end as failed.
    settings.frozenAfterPings = room->getPingCount() + 1;
    room->setSettings (settings);
    sub->getModel()->setPhase (-45, false);

    const auto result = runSweep();

    EXPECT_EQ (result.failedPairs.size(), 1);
    EXPECT_EQ (storedPhase(), -45);
}

TEST_F (SyncTuneSweepTest, CancelMidSweepEndsSilentWithThePhaseAsBefore)
{
    room->setPhaseOffset (subId, 90);
    sub->getModel()->setPhase (-120, false);
    // Drops the frames of the set-up, so that the master levels looked at below come from the run.
    network->clearReceivedFrames();

    // Seventeen waits are the countdown's five and twelve of the sweep, so the stop comes while a
    // trial phase is set and the noise is on.
    const auto result = runSweep (5 + 12);

    EXPECT_TRUE (result.stopped);
    EXPECT_EQ (storedPhase(), -120);
    EXPECT_EQ (setup().phasePair().getSyncTuneSubwoofer(), nullptr) << "the pair is forgotten";
    EXPECT_EQ (sub->getLayoutState(), "normal");
    EXPECT_EQ (monitor->getLayoutState(), "normal");

    const auto levels = broadcasts (0x1F);
    ASSERT_FALSE (levels.empty());
    // Only the last level counts: the master level may be up during the sweep but has to be off at
    // its end.
    const auto& last = levels.back();
    ASSERT_EQ (last.size(), 5u);
    // Bytes 2 to 4 hold the gain field, highest byte first: 0x01, 0x02, 0x03 give 0x010203.
    const auto field = (uint32_t (last[2]) << 16) | (uint32_t (last[3]) << 8) | last[4];
    EXPECT_LE (sim::RequestDecoder::gainFieldToDb (field), -120.0) << "the master level is left off";
}

TEST_F (SyncTuneSweepTest, TheReferenceNoiseIsHeardAtTheMasterLevelPlusTheSensitivity)
{
    struct Case
    {
        float masterDb;
        bool noise;
        double sensitivity;
        int heardDb; // what the adapter reports: the sound pressure level - 114
    };

    // Worked through: -30 + 95 is 65 dB in the room, reported as -49; a master level of -20 gives
    // -39, and a sensitivity of 88 gives -56. With the noise off, neither counts and the room's 35
    // dB remain, reported as -79.
    for (const auto& k : {Case{-30.0f, true, 95.0, -30 + 95 - 114}, Case{-20.0f, true, 95.0, -20 + 95 - 114},
                          Case{-30.0f, true, 88.0, -30 + 88 - 114}, Case{-30.0f, false, 95.0, 35 - 114}})
    {
        SCOPED_TRACE (juce::String (k.masterDb) + (k.noise ? " noise" : " silent"));
        // The network is not rebuilt between cases, so all three inputs are set each time and
        // nothing of the case before remains.
        room->setSensitivity (monitorId, k.sensitivity);
        controller->applyVolume (k.masterDb);
        monitor->getModel()->setReferenceNoise (k.noise);
        controller->supervise();
        controller->supervise(); // the reply of a ping is read at the next

        EXPECT_TRUE (controller->getAdapterNode()->isMicrophonePresent());
        EXPECT_EQ (controller->getAdapterNode()->getMicrophoneLevelDb(), k.heardDb);
    }
}
