/*
 * Runs the subwoofer phase alignment against a fake controller that notes each call as a line of
 * text, and checks those lines, the statuses and the result. The fake's microphone answers from
 * the number of the pair and the phase last played, so a test shapes a whole sweep with one
 * function. A hook before each reading lets devices leave the bus at a chosen moment. The progress
 * counts waits instead of sleeping, which makes the pauses countable and lets a cancel fall at a
 * chosen one. Tests that loop over cases put a new target and progress in place first, since
 * calls, counters and hooks would otherwise carry over.
 */
#include "calibration/SyncTuneRun.h"
#include "support/ImmediateJobProgress.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The controller as the run sees it: devices of a list, every call noted as a line, and a
    microphone that hears the trial phase through a function (or is pulled out). */
class FakePhaseTarget final : public PhaseAlignmentTarget
{
public:
    std::vector<Device> devices;
    juce::StringArray calls;
    // The phase last given to `playPair`. `readMicrophone` passes it on, so a reading belongs to
    // the phase played before it.
    int trialPhase = 0;
    // Hears the same level at each phase unless a test replaces it, which is enough where just the
    // choice of devices or the calls matter.
    std::function<Microphone (int pair, int phase)> microphone = [] (int, int) { return Microphone{true, -40}; };

    // Hands out a copy, so the run sees a later change of `devices` only when it asks again.
    std::vector<Device> copyDevices() override { return devices; }
    void setLayoutState (const juce::String& serial, const juce::String& state) override
    {
        calls.add ("state " + serial + " " + state);
    }
    void applyVolume (float levelDb) override { calls.add ("volume " + juce::String (levelDb)); }
    void resendAllDeviceSettings() override { calls.add ("resend"); }
    void soloPair (const juce::String& subwooferSerial) override
    {
        // Counts pairs by their solo call. A pair that is given up before its solo gets no number,
        // and the next one takes it.
        ++pair;
        calls.add ("solo " + subwooferSerial);
    }
    bool routePair() override
    {
        calls.add ("route");
        return true;
    }
    bool playPair (int phase) override
    {
        trialPhase = phase;
        calls.add ("play " + juce::String (phase));
        return true;
    }
    bool storePhase (int phase) override
    {
        calls.add ("store " + juce::String (phase));
        return true;
    }
    void clearPair() override { calls.add ("clear pair"); }
    void clearSoloMute() override { calls.add ("clear solo"); }
    Microphone readMicrophone() override
    {
        // The hook comes before the microphone, so a device that leaves "at reading 30" is already
        // gone when the 30th level is returned.
        if (eachReading != nullptr)
            eachReading (pair, ++readings);

        return microphone (pair, trialPhase);
    }

    /** Runs before each reading with the pair's number (the count of soloPair calls) and the
        reading's number in the whole run, both from 1. */
    std::function<void (int pair, int reading)> eachReading;

    // Returns the entry of the live list, so a change through it is what the run's next copy
    // shows. An unknown serial fails the test but still returns the first device, so the list must
    // not be empty.
    Device& device (const juce::String& serial)
    {
        for (auto& d : devices)
            if (d.serial == serial)
                return d;

        ADD_FAILURE() << serial;
        return devices.front();
    }

    // Compares beginnings: "play" counts "play -180" as well as "play 15".
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.startsWith (prefix) ? 1 : 0;
        return n;
    }

    // The stored phases in the order of the pairs; a pair without a store leaves no gap, so the
    // list alone does not say which pair is lacking.
    juce::StringArray stores() const
    {
        juce::StringArray found;
        for (const auto& call : calls)
            if (call.startsWith ("store"))
                found.add (call);
        return found;
    }

private:
    // Never reset by the run; a test that runs more than once needs a new target, or its pair
    // numbers would go on counting.
    int pair = 0, readings = 0;
};

/** A device of the list the run copies, online from the start. */
PhaseAlignmentTarget::Device entry (const juce::String& serial, const juce::String& className, bool inGroup,
                                    bool online, const juce::String& pairedWith = {})
{
    PhaseAlignmentTarget::Device d;
    d.serial = serial;
    d.className = className;
    d.inGroup = inGroup;
    d.online = online;
    d.pairedWith = pairedWith;
    return d;
}

/** The level of a pair whose sum is lowest at this phase (a V around it, 1 dB per degree step). */
PhaseAlignmentTarget::Microphone dipAt (int lowest, int phase)
{
    // The lowest level is -50. With the dip at 45, phase 60 gives -49 and phase -180 gives -50 +
    // 225 / 15 = -35. The division is exact as long as both phases are multiples of 15.
    return {true, -20 - 30 + std::abs (phase - lowest) / 15};
}

class SyncTuneRunTest : public ::testing::Test
{
protected:
    FakePhaseTarget target;
    ImmediateJobProgress progress;

    // Puts one monitor first and pairs all the subwoofers with it, so an event at "mon" concerns
    // each pair. It appends to the list, so call it once for each new target.
    void subwoofers (std::initializer_list<const char*> serials)
    {
        target.devices.push_back (entry ("mon", "TwowayGen2", true, true));

        for (const auto* serial : serials)
            target.devices.push_back (entry (serial, "SubwooferGen2", true, true, "mon"));
    }

    // Runs to the end on the test's own thread and returns the result by value, as the runner ends
    // here.
    SyncTuneRun::Result run()
    {
        SyncTuneRun runner (target);
        runner.run (progress);
        return runner.getResult();
    }
};
} // namespace

TEST_F (SyncTuneRunTest, OnePairSweepsTwentyFivePhasesAndStoresTheLowest)
{
    subwoofers ({"sub"});
    target.microphone = [] (int, int phase) { return dipAt (45, phase); };

    const auto result = run();

    // From -180 to 180 in steps of 15 there are 360 / 15 + 1 = 25 phases, and 45 is one of them.
    EXPECT_EQ (result.pairsStored, 1);
    EXPECT_EQ (target.stores(), juce::StringArray ("store 45"));
    EXPECT_EQ (target.calls[0], "volume 0") << "the measurement at 0 dB";
    EXPECT_EQ (target.calls[1], "state mon layout");
    EXPECT_EQ (target.calls[2], "state sub layout");
    EXPECT_EQ (target.calls[3], "resend");
    EXPECT_EQ (target.calls[4], "solo sub");
    EXPECT_EQ (target.calls[5], "route");
    EXPECT_EQ (target.calls[6], "play -180");
    EXPECT_EQ (target.count ("play"), 25) << "-180, then -165 to 180 after each reading but the last";
    EXPECT_EQ (target.calls[target.calls.size() - 4], "store 45");
    // The volume goes down before the solo is lifted; the other order would let the muted devices
    // sound at measurement level.
    EXPECT_EQ (target.calls[target.calls.size() - 3], "volume -130");
    EXPECT_EQ (target.calls[target.calls.size() - 2], "clear solo");
    EXPECT_EQ (target.calls[target.calls.size() - 1], "clear pair");
    // Five waits of one count each, then one before each of the 25 readings: 30 in all.
    EXPECT_EQ (progress.waits, 5 + 25) << "the countdown and one pause before each reading";
    EXPECT_EQ (progress.statuses[0], "Measurement starts in 5 Seconds");
    EXPECT_EQ (progress.statuses[4], "Measurement starts in 1 Seconds");
}

TEST_F (SyncTuneRunTest, BestPhaseTakesTheFirstStrictlyLowerReading)
{
    struct Case
    {
        const char* what;
        std::vector<int> readings;
        int best;
    };

    // The index gives the phase as -180 + 15 * index. Index 3 is -135, index 20 is 120 and index
    // 24 is 180.
    std::vector<int> flat (25, -40);
    std::vector<int> laterTie = flat;
    laterTie[3] = -50;
    laterTie[20] = -50;
    // The search starts from 0 dB, so a level of 1 is the lowest of its row and still not taken.
    std::vector<int> aboveZero (25, 3);
    aboveZero[10] = 1;
    std::vector<int> last = flat;
    last[24] = -41;

    for (const auto& k :
         {Case{"equal readings keep the first phase", flat, -180},
          Case{"a tie keeps the earlier phase", laterTie, -135}, Case{"nothing below 0 dB keeps -180", aboveZero, -180},
          Case{"the last step counts", last, 180},
          Case{"exactly 0 dB is not below the start", std::vector<int> (25, 0), -180}})
    {
        SCOPED_TRACE (k.what);
        EXPECT_EQ (SyncTuneRun::bestPhase (k.readings), k.best);
    }
}

TEST_F (SyncTuneRunTest, TwoPairsShowTheirNumberAndStartFromResentSettings)
{
    subwoofers ({"sub1", "sub2"});
    // Each pair has its dip elsewhere, so a reading or a best phase carried over from the first
    // pair would show in the second store.
    target.microphone = [] (int pair, int phase) { return dipAt (pair == 1 ? -90 : 120, phase); };

    const auto result = run();

    EXPECT_EQ (result.subwooferCount, 2);
    EXPECT_EQ (target.stores(), juce::StringArray ({"store -90", "store 120"}));
    // Once before each pair, and no further time at the end since both pairs stored their phase.
    EXPECT_EQ (target.count ("resend"), 2);
    const auto firstPair = SyncTuneRun::statusFor (1, 2), secondPair = SyncTuneRun::statusFor (2, 2);
    EXPECT_EQ (firstPair, "Calibrating subwoofer 1 / 2, please wait...");
    // Five countdown texts, then 25 for each pair: indices 5 to 29 belong to the first pair and 30
    // to 54 to the second.
    EXPECT_EQ (progress.statuses.size(), 5 + 50);
    EXPECT_EQ (progress.statuses[5], firstPair);
    EXPECT_EQ (progress.statuses[29], firstPair);
    EXPECT_EQ (progress.statuses[30], secondPair);
    EXPECT_EQ (progress.statuses[54], secondPair);
}

TEST_F (SyncTuneRunTest, OnlyOnlineSubwoofersOfTheGroupAreAligned)
{
    // Each entry tests one rule: "out" is not in the group, "off" is offline, and "we" is a woofer
    // extension, which is no subwoofer here. That leaves "tk" and "gen1". Neither is paired with a
    // monitor, and both still count.
    target.devices = {entry ("mon", "TwowayGen2", true, true),         entry ("out", "SubwooferGen2", false, true),
                      entry ("off", "SubwooferGen1", true, false),     entry ("tk", "TKSubwooferGen1", true, true),
                      entry ("we", "WooferExtensionGen2", true, true), entry ("gen1", "SubwooferGen1", true, true)};

    const auto result = run();

    EXPECT_EQ (result.subwooferCount, 2) << "the TK and the first-generation subwoofer";
    EXPECT_FALSE (target.calls.contains ("state out layout")) << "outside the group";
    EXPECT_TRUE (target.calls.contains ("state off layout")) << "offline, but in the group";
}

TEST_F (SyncTuneRunTest, WithoutSubwooferOnlyTheCountdownRuns)
{
    target.devices = {entry ("mon", "TwowayGen2", true, true)};

    const auto result = run();

    EXPECT_EQ (progress.waits, 5);
    // No resend and no solo, but the closing three calls come all the same.
    EXPECT_EQ (target.calls,
               juce::StringArray ({"volume 0", "state mon layout", "volume -130", "clear solo", "clear pair"}));
    // Having nothing to align is a success, not an error. The second argument says whether the run
    // was stopped.
    const auto outcome = SyncTuneRun::outcomeOf (result, false);
    EXPECT_TRUE (outcome.success);
    EXPECT_EQ (outcome.title, "SyncTune completed");
    EXPECT_EQ (outcome.text, "SyncTune was succesfully completed.");
}

TEST_F (SyncTuneRunTest, AMicrophoneThatHearsNothingStoresNoPhaseForThatPair)
{
    struct Case
    {
        const char* what;
        std::function<PhaseAlignmentTarget::Microphone (int, int)> secondPair;
    };

    for (const auto& k : {Case{"pulled out mid-sweep",
                               [] (int, int phase) {
                                   // The 12 phases from -180 to -15 are heard well and the
                                   // microphone is gone from 0 on. A sweep that is good in part
                                   // must not store the best of that part.
                                   return phase < 0 ? dipAt (0, phase) : PhaseAlignmentTarget::Microphone{false, -186};
                               }},
                          Case{"frozen readings",
                               [] (int, int) {
                                   // A real sweep changes with the phase, so one level for all 25
                                   // readings counts as a microphone that is stuck.
                                   return PhaseAlignmentTarget::Microphone{true, -52};
                               }},
                          Case{"the floor only",
                               [] (int, int) {
                                   return PhaseAlignmentTarget::Microphone{true, -186};
                               }},
                          Case{"no word from the adapter after a trial phase", [] (int, int phase)
                               {
                                   // The levels alone would make a perfect dip at 0. The flag is
                                   // the one thing wrong, so the case fails if the run looks at
                                   // levels only.
                                   auto stale = dipAt (0, phase);
                                   stale.heardSinceTrial = false;
                                   return stale;
                               }}})
    {
        SCOPED_TRACE (k.what);
        // A new target also sets the pair count back to zero, so pair 2 is "sub2" in each round.
        target = FakePhaseTarget();
        progress = ImmediateJobProgress();
        subwoofers ({"sub1", "sub2", "sub3"});
        target.microphone = [&k] (int pair, int phase)
        { return pair == 2 ? k.secondPair (pair, phase) : dipAt (30, phase); };

        const auto result = run();

        EXPECT_EQ (target.stores(), juce::StringArray ({"store 30", "store 30"})) << "the other pairs keep theirs";
        EXPECT_EQ (result.failedPairs, juce::StringArray ("sub2"));
        // One resend before each of the three pairs and one at the end, four in all.
        EXPECT_EQ (target.count ("resend"), 3 + 1) << "the failed pair's trial settings are undone at the end";
        const auto outcome = SyncTuneRun::outcomeOf (result, false);
        EXPECT_FALSE (outcome.success) << "a dead microphone is no success";
        EXPECT_TRUE (outcome.text.contains ("sub2"));
    }
}

TEST_F (SyncTuneRunTest, APairThatLeavesTheBusStoresNothingAndIsNamedWhileTheOthersAreTheirOwn)
{
    using Device = PhaseAlignmentTarget::Device;
    // Readings are counted over the whole run, so sweep + 5 is the 30th reading, the fifth of the
    // second pair. Reading 25 is the last of the first pair, just before the second one starts.
    constexpr int sweep = 25;
    struct Case
    {
        const char* what;
        int atReading; // of the whole run
        std::function<void (FakePhaseTarget&)> happen;
        bool secondSwept;
    };
    // The device is online again by the time the run looks, so the raised count is the only trace
    // of its absence.
    const auto leaveAndComeBack = [] (Device& d) { ++d.timesOffline; };
    const auto leave = [] (Device& d)
    {
        d.online = false;
        ++d.timesOffline;
    };

    // All three pairs share the monitor, yet its absence costs just the second pair: the first has
    // stored already, and the third must compare with the count at its own start, not with zero.
    for (const auto& k : {Case{"its monitor leaves and comes back mid-sweep", sweep + 5,
                               [&] (FakePhaseTarget& t) { leaveAndComeBack (t.device ("mon")); }, true},
                          Case{"its subwoofer is gone at the end of the sweep", sweep + 24,
                               [&] (FakePhaseTarget& t) { leave (t.device ("sub2")); }, true},
                          Case{"its subwoofer is gone when the pair starts", sweep,
                               [&] (FakePhaseTarget& t) { leave (t.device ("sub2")); }, false}})
    {
        SCOPED_TRACE (k.what);
        target = FakePhaseTarget();
        progress = ImmediateJobProgress();
        subwoofers ({"sub1", "sub2", "sub3"});
        target.microphone = [] (int, int phase) { return dipAt (30, phase); };
        target.eachReading = [&] (int, int reading)
        {
            // Equality makes the event happen once; with "at least" the device would leave anew at
            // each later reading.
            if (reading == k.atReading)
                k.happen (target);
        };

        const auto result = run();

        EXPECT_EQ (target.stores(), juce::StringArray ({"store 30", "store 30"}));
        EXPECT_EQ (result.droppedPairs, juce::StringArray ("sub2"));
        // A pair lost from the bus is reported apart from one whose microphone heard nothing.
        EXPECT_TRUE (result.failedPairs.isEmpty());
        EXPECT_TRUE (target.calls.contains ("solo sub1") && target.calls.contains ("solo sub3"));
        EXPECT_EQ (target.calls.contains ("solo sub2"), k.secondSwept) << "a pair gone at its start is not swept";
        const auto outcome = SyncTuneRun::outcomeOf (result, false);
        EXPECT_FALSE (outcome.success);
        EXPECT_TRUE (outcome.text.contains ("sub2"));
        EXPECT_FALSE (outcome.text.contains ("sub1") || outcome.text.contains ("sub3")) << outcome.text;
    }
}

TEST_F (SyncTuneRunTest, CancelInAnyPauseEndsSilentWithNothingStored)
{
    // A whole run with one pair has 5 + 25 = 30 waits. So 0 and 3 fall in the countdown, 5 and 17
    // in the sweep, and 29 at its very end, where the phase is nearly known but must still not be
    // stored.
    for (const int stopAfter : {0, 3, 5, 17, 29})
    {
        SCOPED_TRACE (stopAfter);
        target = FakePhaseTarget();
        progress = ImmediateJobProgress();
        progress.stopAfterWaits = stopAfter;
        subwoofers ({"sub"});
        target.microphone = [] (int, int phase) { return dipAt (0, phase); };

        const auto result = run();

        EXPECT_TRUE (result.stopped);
        EXPECT_EQ (target.count ("store"), 0);
        // The one extra is the wait that reports the stop.
        EXPECT_LE (progress.waits, stopAfter + 1) << "no pause after the cancel";
        // An ASSERT, because the lines below index from the end of the list.
        ASSERT_GE (target.calls.size(), 3);
        EXPECT_EQ (target.calls[target.calls.size() - 2], "clear solo");
        EXPECT_EQ (target.calls[target.calls.size() - 1], "clear pair");
        // Even a cancel in the countdown has to bring the volume down again.
        EXPECT_TRUE (target.calls.contains ("volume -130"));
        const auto outcome = SyncTuneRun::outcomeOf (result, true);
        EXPECT_EQ (outcome.title, "SyncTune");
        EXPECT_EQ (outcome.text, "SyncTune aborted!");
    }
}
