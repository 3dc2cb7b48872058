/*
 * Checks the phase alignment of a subwoofer with its partner monitor against a simulated network.
 * Soloing by the subwoofer's serial picks the pair, and the setup's phasePair() holds it for the
 * later steps: routing a signal, playing a trial phase, storing the chosen phase, clearing.
 * Without a full pair those steps refuse and return false. The fixture builds the devices and runs
 * the operations as the setup's owner; the tests then compare what the device models store with
 * what the simulated devices were sent.
 */
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

namespace
{
/** Devices in list order, all placed in the group unless said, each subwoofer paired. */
class PhasePairTest : public ControllerFixture
{
protected:
    // A device to add. With inGroup false it is still placed like the others and only its group
    // switch is off, so the tests can tell "outside the group" from "offline".
    struct Unit
    {
        const char* model;
        uint32_t id;
        bool inGroup = true;
    };

    // Starts a controller on the current network and fills its setup. The adapter's version is set
    // before the start and the refresh, so the controller works with it from the beginning. The
    // last loop places one list device for each unit, by index, which fits only while the list
    // holds exactly these units in this order. A device added beforehand, or a model that takes
    // several list entries, shifts the indices, and the test then has to place the rest itself.
    SystemSetup& build (std::initializer_list<Unit> units, int adapterSoftware = 2705)
    {
        network->getAdapter().setSoftwareVersion (adapterSoftware);
        auto& c = start();
        c.getAdapterNode()->refresh (true);

        for (const auto& u : units)
            addModel (u.model, u.id);

        discoverAndSync();
        auto& s = *(&setup());
        int i = 0;

        for (const auto& u : units)
        {
            auto* d = s.getDevice (i);
            // Called for its effect on the placement; the returned label is dropped. Slot i keeps
            // the units apart from each other.
            d->getPlacementLabel (1, i, KNetDevice::defaultLayer, false);
            d->getModel()->setGroupOn (u.inGroup);
            ++i;
        }

        return s;
    }

    KNetDevice& device (int i) { return *setup().getDevice (i); }
    juce::String serialOf (int i) { return device (i).getDisplayModelName(); }

    // Stores the partner on the subwoofer alone; the monitor's record stays as it is. That is
    // enough for the pair operations, which start from the subwoofer's serial.
    void pair (int sub, int monitor)
    {
        device (sub).getModel()->setPhaseCalibratedWith (device (monitor).getDisplayModelName());
    }

    sim::SimDevice& sim (uint32_t id) { return *network->findDevice (id); }

    /** The setup's pair operations as the phase worker has them run: by the setup's owner (here
        the test, standing in for the controller thread). */
    template <typename Operation> auto locked (Operation operation)
    {
        // Held until the operation has returned, so several pair operations in one lambda run
        // within a single turn and nothing else can own the setup between them.
        const ControllerOwner::Turn turn;
        return operation (*controller);
    }
};
} // namespace

TEST_F (PhasePairTest, ThePairIsTheOnlineInGroupSubwooferOfTheSerialWithItsPartner)
{
    auto& s = build ({{"Q402A", 0x402A01},
                      {"Q201A", 0x201A01},
                      {"Q403A", 0x403A01, false},
                      {"Q406A", 0x406A01},
                      {"Q605A", 0x605A01},
                      {"Q402A", 0x402A02}});
    pair (0, 1);
    pair (3, 4);
    // Subwoofers 3 and 5 share monitor 4. Soloing 3 must therefore leave 5 muted: the pair follows
    // from the subwoofer's serial, not from the monitor.
    pair (5, 4);
    device (0).setOnline (false); // an earlier subwoofer offline shifts no pair
    // Drops what the discovery sent, so the single optional gain request counted below is the
    // solo's.
    sim (0x406A01).clearRequestLog();

    locked (
        [&] (MainController& c)
        {
            c.getCalibration().soloSyncTunePair (serialOf (3));
            return 0;
        });

    EXPECT_EQ (s.phasePair().getSyncTuneSubwoofer(), &device (3));
    EXPECT_EQ (s.phasePair().getSyncTuneMonitor(), &device (4));
    EXPECT_EQ (device (3).getLayoutState(), "soloed");
    EXPECT_EQ (device (4).getLayoutState(), "soloed");
    EXPECT_EQ (device (5).getLayoutState(), "muted");
    EXPECT_EQ (device (2).getLayoutState(), "group_off");
    EXPECT_EQ (sim (0x406A01).countRequests ("setOptionalGainGen2"), 1)
        << "optional gain 0 dB on the subwoofer that has it";

    // No pair: the subwoofer offline, outside the group, a monitor's serial, no such serial.
    for (const auto& serial : {serialOf (0), serialOf (2), serialOf (4), juce::String ("4242")})
    {
        SCOPED_TRACE (serial);
        // The first serial is tried while the pair 3 and 4 is still set, so the null pointers also
        // show that a solo which finds no pair clears the one before it.
        locked (
            [&] (MainController& c)
            {
                c.getCalibration().soloSyncTunePair (serial);
                return 0;
            });
        EXPECT_EQ (s.phasePair().getSyncTuneSubwoofer(), nullptr);
        EXPECT_EQ (s.phasePair().getSyncTuneMonitor(), nullptr);
    }
}

TEST_F (PhasePairTest, SubwooferDelayAndSignalByMonitorAndAdapterSoftware)
{
    struct Case
    {
        const char* sub;
        const char* monitor;
        int adapter;
        double delayMs; // < 0: no delay sent
        // Tells the rows without a delay apart: "broadcast" in the text makes the expected address
        // 0xFF, otherwise it is the subwoofer's own. In the other rows it only names the request.
        const char* request;
    };

    // From adapter software 2705 the adapter routes the signal and the subwoofer gets a delay; at
    // 2704 there is neither, just a signal state. The delay depends on both models: with either
    // Q201A or Q607A, the Q406A gets 1 ms less than the Q402A (3 against 4, 5 against 6).
    for (const auto& k : {Case{"Q402A", "Q201A", 2705, 4.0, "pairSignalRouting"},
                          Case{"Q406A", "Q201A", 2705, 3.0, "pairSignalRouting"},
                          Case{"Q402A", "Q605A", 2705, 5.0, "pairSignalRouting"},
                          Case{"Q402A", "Q607A", 2705, 6.0, "pairSignalRouting"},
                          Case{"Q406A", "Q607A", 2705, 5.0, "pairSignalRouting"},
                          Case{"Q402A", "Q201A", 2704, -1.0, "signal state broadcast"},
                          Case{"Q402A", "Q605A", 2704, -1.0, "signal state to the subwoofer"}})
    {
        SCOPED_TRACE (juce::String (k.sub) + " " + k.monitor + " " + juce::String (k.adapter));
        // Each row gets a new controller on a new network, so the request counts start at zero and
        // the ids can be used again. The old controller goes first, before its network is
        // replaced.
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        build ({{k.sub, 0xA1}, {k.monitor, 0xA2}}, k.adapter);
        pair (0, 1);
        const double storedDelay = device (0).getModel()->getDelay();

        locked (
            [&] (MainController& c)
            {
                c.getCalibration().soloSyncTunePair (serialOf (0));
                return 0;
            });
        // The solo sends frames of its own; without this the check for exactly one frame below
        // would count them too.
        network->clearReceivedFrames();
        ASSERT_TRUE (locked ([&] (MainController& c) { return c.getCalibration().routeSyncTunePair(); }));

        auto& sub = sim (0xA1);
        const auto* delay = sub.findLastRequest ("setDelaySamples");

        if (k.delayMs >= 0)
        {
            ASSERT_NE (delay, nullptr);
            EXPECT_NEAR (double (sub.getValue ("delay", "delayMs")), k.delayMs, 0.05);
            EXPECT_EQ (network->getAdapter().countRequests ("pairSignalRouting"), 1);
        }
        else
        {
            EXPECT_EQ (network->getAdapter().countRequests ("pairSignalRouting"), 0);
            const bool broadcast = juce::String (k.request).contains ("broadcast");
            const auto target = broadcast ? uint8_t (0xFF) : static_cast<uint8_t> (device (0).getAddress());
            const auto frames = requests();
            // Exactly one frame also rules out a delay or level sent on the side, and the indexing
            // below needs it.
            ASSERT_EQ (frames.size(), 1u);
            EXPECT_EQ (frames[0][0], target);
            EXPECT_EQ (frames[0][1], 0x05) << "a signal state";
        }

        EXPECT_EQ (device (0).getModel()->getDelay(), storedDelay) << "the delay is not stored";
        EXPECT_EQ (device (0).getModel()->getGroupSensitivity(), 0.0f);
    }
}

TEST_F (PhasePairTest, FirstGenerationAndTkSubwoofersPlayAtTheirCrossover)
{
    struct Case
    {
        const char* sub;
        int crossover;
        int expectedHz;
    };

    // A stored crossover of 0 gives no frequency to play, so the signal falls back to 85 Hz; a set
    // one is played as it stands, 120 as 120 and 90 as 90.
    for (const auto& k :
         {Case{"Q502A", 0, 85}, Case{"Q502A", 120, 120}, Case{"RAZ503I", 0, 85}, Case{"RAZ503I", 90, 90}})
    {
        SCOPED_TRACE (juce::String (k.sub) + " " + juce::String (k.crossover));
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        build ({{k.sub, 0xB1}, {"Q201A", 0xB2}});
        auto& s = *(&setup());
        // The TK model takes several list entries, so the loop in build(), which counts units, may
        // stop short of the monitor. It is last in the list for both models, and is placed and
        // switched on here.
        const int monitor = s.getNumDevices() - 1; // after the TK channels
        device (monitor).getPlacementLabel (2, 0, KNetDevice::defaultLayer, false);
        device (monitor).getModel()->setGroupOn (true);
        pair (0, monitor);
        device (0).getModel()->setCrossover (k.crossover, false);

        ASSERT_TRUE (locked (
            [&] (MainController& c)
            {
                c.getCalibration().soloSyncTunePair (serialOf (0));
                return c.getCalibration().routeSyncTunePair();
            }));
        const auto& state = sim (0xB1).getSignalState();
        ASSERT_TRUE (state.size() > 0);
        // The signal state carries its frequency under one of two keys. With neither present the
        // result is -1, which matches no row, so a missing signal fails here.
        EXPECT_EQ (int (state.getWithDefault ("sineHz", state.getWithDefault ("frequencyHz", -1))), k.expectedHz);
    }
}

TEST (StoredSyncTunePhase, OnlyAnOldQ201ABuildNumberKeepsThePhaseUnturned)
{
    struct Case
    {
        const char* monitor;
        const char* software;
        int stored; // of the phase 90
    };

    // The limit lies between 1675 and 1676, and spaces around the number are ignored. Dotted
    // versions must not be read by their leading digits: "1.6" taken as 1 would pass for an old
    // build and keep the phase at 90. Empty text and words count as not old, and the Q605A is
    // turned even at 1000.
    for (const auto& k : {Case{"Q201A", "1675", 90}, Case{"Q201A", "0212", 90}, Case{"Q201A", " 1675 ", 90},
                          Case{"Q201A", "1676", -90}, Case{"Q201A", "2.7.0", -90}, Case{"Q201A", "1.6", -90},
                          Case{"Q201A", "", -90}, Case{"Q201A", "new", -90}, Case{"Q605A", "1000", -90}})
        EXPECT_EQ (PhasePair::storedSyncTunePhase (90, k.monitor, k.software), k.stored)
            << k.monitor << " \"" << k.software << "\"";
}

TEST_F (PhasePairTest, StoredPhaseIsTurnedByHalfATurnExceptForOldQ201A)
{
    struct Case
    {
        int phase;
        const char* monitor;
        int software; // 0: as the catalogue has it
        int stored;
    };

    // Half a turn is added and the result brought back into the range above -180 up to 180: 90 +
    // 180 = 270 becomes -90, 0 becomes 180, and both 180 and -180 become 0. The last two rows take
    // the Q201A limit through a discovered device instead of a string.
    for (const auto& k :
         {Case{90, "Q605A", 0, -90}, Case{-90, "Q605A", 0, 90}, Case{0, "Q605A", 0, 180}, Case{180, "Q605A", 0, 0},
          Case{-180, "Q605A", 0, 0}, Case{90, "Q201A", 1675, 90}, Case{90, "Q201A", 1676, -90}})
    {
        SCOPED_TRACE (juce::String (k.phase) + " " + k.monitor + " " + juce::String (k.software));
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        // Added before build() so that the version can be changed before the discovery reads the
        // device.
        auto& monitorSim = addModel (k.monitor, 0xC2);
        if (k.software != 0)
            monitorSim.setDspSoftwareVersion (k.software);
        auto& s = build ({{"Q402A", 0xC1}});
        // The loop in build() saw one unit and so handled device 0, the monitor. The subwoofer at
        // index 1 still has to be placed and switched on.
        device (1).getPlacementLabel (1, 1, KNetDevice::defaultLayer, false);
        device (1).getModel()->setGroupOn (true);
        // addModel before build: the monitor is device 0, the subwoofer device 1.
        device (1).getModel()->setPhaseCalibratedWith (device (0).getDisplayModelName());
        device (0).getPlacementLabel (1, 0, KNetDevice::defaultLayer, false);
        device (0).getModel()->setGroupOn (true);
        // Differs from the 0 dB that routing works with, so the checks below can see that storing
        // the phase gives the group's value back to both devices.
        s.setGroupSensitivity (-4.0f);

        ASSERT_TRUE (locked (
            [&] (MainController& c)
            {
                c.getCalibration().soloSyncTunePair (serialOf (1));
                c.getCalibration().routeSyncTunePair();
                return c.getCalibration().setSyncTunePhase (k.phase);
            }));

        // A value no row expects: if getPhase left its argument unwritten, the comparison would
        // fail.
        int phase = 12345;
        device (1).getModel()->getPhase (phase);
        EXPECT_EQ (phase, k.stored);
        EXPECT_EQ (device (0).getModel()->getGroupSensitivity(), -4.0f) << "the group's sensitivity is back";
        EXPECT_EQ (device (1).getModel()->getGroupSensitivity(), -4.0f);
    }
}

TEST_F (PhasePairTest, PlayingATrialPhaseLeavesBothLevelsAndPausesAroundTheRouting)
{
    auto& s = build ({{"Q402A", 0xD1}, {"Q201A", 0xD2}});
    pair (0, 1);
    // Two different levels, so that a mix-up between subwoofer and monitor would show as well as a
    // lost level.
    device (0).getModel()->setLevel (-7.0, false);
    device (1).getModel()->setLevel (-3.5, false);
    // Forgets the pauses made while building, since the list of pauses is compared as a whole
    // below.
    sleeper.reset();

    ASSERT_TRUE (locked (
        [&] (MainController& c)
        {
            c.getCalibration().soloSyncTunePair (serialOf (0));
            return c.getCalibration().playSyncTunePair (-180);
        }));

    EXPECT_EQ (device (0).getModel()->getLevel(), -7.0);
    EXPECT_EQ (device (1).getModel()->getLevel(), -3.5);
    EXPECT_NEAR (double (sim (0xD1).getValue ("level", "levelDb")), -7.0, 0.05) << "sent back after the routing";
    EXPECT_NEAR (double (sim (0xD2).getValue ("level", "levelDb")), -3.5, 0.05);
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{150, 150}));
    int phase = 0;
    device (0).getModel()->getPhase (phase);
    EXPECT_EQ (phase, 0) << "the trial phase is not stored";
    // Playing keeps the pair selected, so further trial phases can follow without another solo.
    EXPECT_EQ (s.phasePair().getSyncTuneSubwoofer(), &device (0));
}

TEST_F (PhasePairTest, MissingPartnerLeavesNoPairToRoutePlayOrSet)
{
    auto& s = build ({{"Q402A", 0xE1}, {"Q201A", 0xE2}});
    // A serial that no device in the list has. The subwoofer itself is online and in the group, so
    // the partner alone is what keeps the pair from being complete.
    device (0).getModel()->setPhaseCalibratedWith ("999");
    network->clearReceivedFrames();

    locked (
        [&] (MainController& c)
        {
            c.getCalibration().soloSyncTunePair (serialOf (0));
            return 0;
        });
    EXPECT_EQ (s.phasePair().getSyncTuneMonitor(), nullptr);
    // Whatever the solo sent is dropped here, so the empty request list below speaks for the three
    // refused operations alone.
    network->clearReceivedFrames();

    EXPECT_FALSE (locked ([&] (MainController& c) { return c.getCalibration().routeSyncTunePair(); }));
    EXPECT_FALSE (locked ([&] (MainController& c) { return c.getCalibration().playSyncTunePair (0); }));
    EXPECT_FALSE (locked ([&] (MainController& c) { return c.getCalibration().setSyncTunePhase (0); }));
    EXPECT_TRUE (requests().empty());
    // One entry for each refused operation; the solo that found no partner adds none.
    EXPECT_EQ (logs.count ("no full pair"), 3);
}

TEST_F (PhasePairTest, ClearingThePairGivesBackTheSensitivityRoutingTook)
{
    auto& s = build ({{"Q402A", 0xF1}, {"Q201A", 0xF2}, {"Q403A", 0xF3}, {"Q202A", 0xF4}});
    pair (0, 1);
    pair (2, 3);
    // Not 0 dB, so a sensitivity left as routing set it could not pass for the group's own.
    s.setGroupSensitivity (-2.0f);

    locked (
        [&] (MainController& c)
        {
            c.getCalibration().soloSyncTunePair (serialOf (0));
            c.getCalibration().routeSyncTunePair();             // cancelled here
            c.getCalibration().soloSyncTunePair (serialOf (2)); // the next pair clears the previous one
            return 0;
        });
    EXPECT_EQ (device (0).getModel()->getGroupSensitivity(), -2.0f);
    EXPECT_EQ (device (1).getModel()->getGroupSensitivity(), -2.0f);

    // The second pair is still selected from the solo above. This time it is ended by an explicit
    // clear, which must restore the sensitivities just as moving on to another pair does.
    locked (
        [&] (MainController& c)
        {
            c.getCalibration().routeSyncTunePair();
            c.getCalibration().clearSyncTunePair(); // the end of a cancelled run
            return 0;
        });
    EXPECT_EQ (device (2).getModel()->getGroupSensitivity(), -2.0f);
    EXPECT_EQ (device (3).getModel()->getGroupSensitivity(), -2.0f);
    EXPECT_EQ (s.phasePair().getSyncTuneSubwoofer(), nullptr);
}

TEST_F (PhasePairTest, CalibratedWhenEverySubwooferHasAPresentPartner)
{
    auto& s = build ({{"Q402A", 0x101}, {"Q201A", 0x102}, {"Q202A", 0x103, false}});

    EXPECT_FALSE (s.phasePair().isSyncTuneCalibrated()) << "no partner";
    pair (0, 1);
    EXPECT_TRUE (s.phasePair().isSyncTuneCalibrated());
    pair (0, 2);
    EXPECT_FALSE (s.phasePair().isSyncTuneCalibrated()) << "partner outside the group";
    // Back to a valid partner, so that going offline is the only reason for the next refusal.
    pair (0, 1);
    controller->getEngine()->setNodeId (device (1).getAddress(), 0);
    device (1).setOnline (false);
    EXPECT_FALSE (s.phasePair().isSyncTuneCalibrated()) << "partner offline";
    device (0).getModel()->setPhaseCalibratedWith ("4711");
    EXPECT_FALSE (s.phasePair().isSyncTuneCalibrated()) << "partner unknown";

    // With the subwoofer out of the group nothing is left that needs a partner, so the answer is
    // true even though its stored partner is unknown.
    device (0).getModel()->setGroupOn (false);
    EXPECT_TRUE (s.phasePair().isSyncTuneCalibrated()) << "no subwoofer in the group";
    EXPECT_TRUE (controller->getCalibration().isSyncTuneCalibrated());

    // A setup without devices is not calibrated, unlike one that has devices but no subwoofer in
    // the group.
    SystemSetup empty;
    EXPECT_FALSE (empty.phasePair().isSyncTuneCalibrated());
}

// While the controller thread runs, the page asks whether the pairs are set in the snapshot that
// thread handed over last, never in the setup it may be changing: here snapshots that disagree.
TEST_F (PhasePairTest, APageAsksTheHandedOverSnapshotWhetherThePairsAreSet)
{
    build ({{"Q402A", 0x121}, {"Q201A", 0x122}});
    auto& context = ControllerInternals::context (*controller);

    for (const bool paired : {true, false})
    {
        SCOPED_TRACE (paired ? "paired in the setup" : "unpaired in the setup");
        device (0).getModel()->setPhaseCalibratedWith (paired ? serialOf (1) : juce::String());
        auto snapshot = controller->makeSnapshot();
        ASSERT_EQ (snapshot.syncTuneCalibrated, paired);
        // Turned round so that setup and snapshot disagree; only an answer read from the snapshot
        // can then match. Running both values keeps a constant answer from passing.
        snapshot.syncTuneCalibrated = !paired;
        context.snapshots.handOver (snapshot);
        // Created after the setup was changed and the snapshot handed over, and busy until the end
        // of this pass, so the question below is asked while the controller thread is at work.
        BusyControllerThread busy (context);

        EXPECT_EQ (controller->getCalibration().isSyncTuneCalibrated(), !paired);
    }
}

TEST_F (PhasePairTest, PairOperationsAssertTheyRunOnTheControllerThread)
{
    build ({{"Q402A", 0x111}, {"Q201A", 0x112}});
    std::vector<std::string> reports;
    // Collects the reports instead of letting them take their usual course. The replaced handler
    // is returned and put back at the end, because this one writes into a local vector.
    const auto previous =
        ControllerOwner::setAssertionHandler ([&] (const char* what) { reports.emplace_back (what); });

    // Called without a turn on purpose. Each operation reports once and still returns, so two
    // calls give two reports, in the order of the calls.
    controller->getCalibration().soloSyncTunePair (serialOf (0));
    controller->getCalibration().routeSyncTunePair();

    ASSERT_EQ (reports.size(), 2u);
    EXPECT_NE (reports[0].find ("soloSyncTunePair"), std::string::npos);

    // The worker's way: run by the controller thread, the setup's owner.
    locked (
        [&] (MainController& c)
        {
            c.getCalibration().soloSyncTunePair (serialOf (0));
            c.getCalibration().playSyncTunePair (0);
            c.getCalibration().clearSyncTunePair();
            return true;
        });
    ControllerOwner::setAssertionHandler (previous);
    EXPECT_EQ (reports.size(), 2u) << "nothing more reported";
}
