/*
 * Runs the reference level search against a scripted controller and checks which commands it
 * sends, in which order, and what it reports. Microphone readings go in as a script, the search
 * turns them into volume steps, and commands and readings land as text in one call list that the
 * tests compare. Pauses return at once, and their count is also what times a cancel. The static
 * functions for the next step, the monitor choice and the completion are checked from tables, as
 * is the list of loudness standards.
 */
#include "calibration/ReferenceLevelRun.h"
#include "calibration/LoudnessStandards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

namespace
{
using Device = ReferenceLevelTarget::Device;

/** A level in the call lines: whole dB without decimals. */
juce::String number (float dB)
{
    // -30.0f becomes "-30" and -22.5f becomes "-22.50". The tolerance absorbs float rounding,
    // which matters because the call lines are compared as exact text.
    return std::abs (dB - std::round (dB)) < 1.0e-4f ? juce::String (juce::roundToInt (dB)) : juce::String (dB, 2);
}

/** A controller stand-in: the microphone reads the scripted levels in order (the last one again
    when they are used up), and every call is kept in order as one line. */
class ScriptedTarget final : public ReferenceLevelTarget
{
public:
    // In order: signal LUFS, target dB SPL and calibrated dB. -120 stands for a group without
    // calibration, so any other stored level must come from the run.
    Loudness loudness{-23, 73, -120.0f};
    // Serial, class name, solo state, then two flags that must both be true for the device to be
    // chosen.
    std::vector<Device> devices{{"201", "TwowayGen2", "normal", true, true}};
    std::deque<int> readings;
    // Returned as it is when a test scripts no readings at all.
    int lastReading = 0;

    // The same levels as the volume lines in calls, kept as floats so that tests can compare
    // numbers without parsing text.
    std::vector<float> volumes;
    juce::StringArray calls;

    Loudness readLoudness() override { return loudness; }
    void storeLoudness (const Loudness& l) override
    {
        // Later calls of readLoudness() have to see the new values, because complete() judges a
        // run by the level stored here.
        loudness = l;
        calls.add ("store " + juce::String (l.signalLufs) + " " + juce::String (l.targetSplDb) + " " +
                   number (l.calibratedDb));
    }
    void supervise() override { calls.add ("supervise"); }
    std::vector<Device> copyDevices() override { return devices; }
    void showSoloed (const juce::String& serial) override { calls.add ("solo " + serial); }
    void applyVolume (float levelDb) override
    {
        volumes.push_back (levelDb);
        calls.add ("volume " + number (levelDb));
    }
    void setReferenceNoise (const juce::String& serial, bool on) override
    {
        calls.add ("noise " + serial + (on ? " on" : " off"));
    }
    int readMicrophoneSpl() override
    {
        if (!readings.empty())
        {
            lastReading = readings.front();
            readings.pop_front();
        }

        calls.add ("read " + juce::String (lastReading));
        return lastReading;
    }
    void setPresetLevel1 (float levelDb) override { calls.add ("preset1 " + number (levelDb)); }
    void setReferenceLevelActive (bool on) override { calls.add (on ? "reference on" : "reference off"); }
    void clearSoloMute() override { calls.add ("clear"); }

    // Keeps the call order, so comparing the result with a list proves number and order as well as
    // content, and an empty result proves that no such call was made.
    juce::StringArray callsStartingWith (const juce::String& prefix) const
    {
        juce::StringArray found;
        for (const auto& call : calls)
            if (call.startsWith (prefix))
                found.add (call);
        return found;
    }
};

/** Runs at once; keeps every pause asked for; the user cancels after a number of pauses. */
class RecordingProgress final : public CalibrationJobProgress
{
public:
    // -1 never cancels; 0 makes shouldStop() true before the first pause.
    int stopAfterWaits = -1;
    std::vector<int> waits;
    juce::StringArray statuses;
    std::vector<double> progress;

    bool shouldStop() const override
    {
        return stopAfterWaits >= 0 && static_cast<int> (waits.size()) >= stopAfterWaits;
    }
    void setProgress (double p) override { progress.push_back (p); }
    void setStatus (const juce::String& text) override { statuses.add (text); }
    bool wait (int ms) override
    {
        // Recorded before the check, so the pause that reaches the limit is itself the cancelled
        // one: with stopAfterWaits at 1, the first wait() is kept and returns false.
        waits.push_back (ms);
        return !shouldStop();
    }
};

// Builds a new run on each call, so no search state carries over between table cases. The target
// and progress stay with the caller, who inspects them afterwards.
ReferenceLevelRun::Result runWith (ScriptedTarget& target, RecordingProgress& progress)
{
    ReferenceLevelRun run (target);
    run.run (progress);
    return run.getResult();
}
} // namespace

//==============================================================================
TEST (ReferenceLevelRun, TheWorkedExampleEndsAtMinus22AndStoresMinus30)
{
    ScriptedTarget target;
    // The target is 73. Pass 1 at -30 reads 65, which is 8 too quiet, but a step up is capped at
    // 6, giving -24. Pass 2 reads 71 and adds 2, giving -22. Pass 3 reads 73, and the last 73 is
    // the second reading needed to confirm it.
    target.readings = {65, 71, 73, 73};
    RecordingProgress progress;

    const auto result = runWith (target, progress);

    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::succeeded);
    EXPECT_FLOAT_EQ (result.levelDb, -22.0f);
    // -22 less 8 for this monitor class; a signal level of -23 LUFS shifts it no further.
    EXPECT_FLOAT_EQ (result.calibratedDb, -30.0f);
    // Four readings but three passes: the confirming reading belongs to the pass it confirms.
    EXPECT_EQ (result.passes, 3);
    // The start level, then each pass: its level, and after a change the two settling steps.
    EXPECT_EQ (target.volumes, (std::vector<float>{-30, -30, -24, -24, -24, -22, -22, -22, -120}));
    // Each pass has 1000 ms before its reading, each of the two settling steps after a level
    // change has 200 ms, and the last 1000 ms precedes the confirming reading. Three passes with
    // two changes give 3 + 4 + 1 = 8 pauses.
    EXPECT_EQ (progress.waits, (std::vector<int>{1000, 200, 200, 1000, 200, 200, 1000, 1000}));
    EXPECT_EQ (target.callsStartingWith ("store"), juce::StringArray ("store -23 73 -30"));
    EXPECT_FLOAT_EQ (target.loudness.calibratedDb, -30.0f);

    // The monitor is soloed and plays from -30 dB; the noise goes off after the master level.
    const auto& calls = target.calls;
    EXPECT_EQ (calls[0], "supervise");
    EXPECT_EQ (calls[1], "solo 201");
    EXPECT_EQ (calls[2], "volume -30");
    // The start level is set before the noise, so the noise begins at -30 dB and not at whatever
    // level was applied earlier.
    EXPECT_EQ (calls[3], "noise 201 on");
    EXPECT_EQ (calls[calls.size() - 1], "noise 201 off");
    EXPECT_LT (calls.indexOf ("volume -120"), calls.indexOf ("store -23 73 -30"));
    EXPECT_EQ (progress.statuses, juce::StringArray ("Calibrating, please wait..."));
    EXPECT_EQ (progress.progress, (std::vector<double>{0.5, 1.0}));
}

// Compares the complete call list, so an added, missing or moved call fails. A reading of 71
// against 73 gives one step of 2 dB to -28, and -28 less 8 is the stored -36. The confirming read
// follows the first one directly, with no supervise between them.
TEST (ReferenceLevelRun, EachReadingIsTakenAfterASupervisionStep)
{
    ScriptedTarget target;
    target.readings = {71, 73, 73};
    RecordingProgress progress;
    runWith (target, progress);

    // Pass 1: supervise, level, (pause), supervise, read; two settling steps; pass 2 reads twice.
    const juce::StringArray expected{"supervise",  "solo 201",  "volume -30",  "noise 201 on",     "supervise",
                                     "volume -30", "supervise", "read 71",     "volume -28",       "supervise",
                                     "volume -28", "supervise", "supervise",   "volume -28",       "supervise",
                                     "read 73",    "read 73",   "volume -120", "store -23 73 -36", "noise 201 off"};
    EXPECT_EQ (target.calls, expected);
}

// An empty result means that the limit on that side is already reached. A step up is the
// shortfall, capped at 6 dB and ending at 0 dB at most. A step down is the whole excess: -50
// decides only whether another step down is allowed, not where it may land, so -45 can go to -57.
TEST (ReferenceLevelRun, TheSearchStepsAndItsLimits)
{
    struct Case
    {
        float level;
        int reading, target;
        std::optional<float> next;
    };
    // From -1, a shortfall of 3 would give 2 and is cut to 0. -49 is still above -50, so an excess
    // of 1 may move it to -50, where the same excess gives no further level.
    const Case cases[] = {
        {-30.0f, 63, 73, -24.0f},                                 // too quiet by 10: at most 6 dB up
        {-30.0f, 70, 73, -27.0f},                                 // by 3: 3 dB up
        {-1.0f, 70, 73, 0.0f},                                    // not above 0 dB
        {0.0f, 72, 73, std::nullopt},                             // too quiet at 0 dB: failed
        {0.5f, 72, 73, std::nullopt},   {-45.0f, 85, 73, -57.0f}, // too loud by 12: the whole step, below -50
        {-57.0f, 74, 73, std::nullopt},                           // too loud at or below -50: failed
        {-50.0f, 74, 73, std::nullopt}, {-49.0f, 74, 73, -50.0f}, {-20.0f, 100, 70, -50.0f},
    };

    for (const auto& c : cases)
    {
        const auto next = ReferenceLevelRun::nextLevel (c.level, c.reading, c.target);
        EXPECT_EQ (next.has_value(), c.next.has_value()) << c.level << " " << c.reading;

        // EXPECT_EQ does not end the test on a mismatch, and dereferencing an empty optional is
        // undefined behaviour, so both sides are checked again.
        if (next.has_value() && c.next.has_value())
        {
            EXPECT_FLOAT_EQ (*next, *c.next) << c.level << " " << c.reading;
        }
    }
}

// A failed run still writes: it stores -120 with the signal and target values unchanged, so an
// earlier calibration does not survive it. A cancelled run stores nothing.
TEST (ReferenceLevelRun, ALimitReachedFailsAndLeavesTheGroupNotCalibrated)
{
    struct Case
    {
        const char* what;
        std::deque<int> readings;
        std::vector<float> levels; // the trial levels of the passes
    };
    // Row one, against 73: shortfalls of 30, 24, 18 and 12 each give the 6 dB cap, 68 gives 5 for
    // -1, 70 gives 3 cut to 0, and 72 at 0 fails. Row two: 88 is 15 too loud, so -30 goes to -45,
    // then 12 more to -57, where 74 fails. In row three the single -72 repeats, so the level
    // climbs by 6 until it fails at 0.
    const std::vector<Case> cases{
        {"too quiet by 3 at -1, then too quiet at 0", {43, 49, 55, 61, 68, 70, 72}, {-30, -24, -18, -12, -6, -1, 0}},
        {"too loud by 12 at -45, then too loud at -57", {88, 85, 74}, {-30, -45, -57}},
        {"a dead microphone", {-72}, {-30, -24, -18, -12, -6, 0}},
    };

    for (const auto& c : cases)
    {
        ScriptedTarget target;
        target.loudness = {-23, 73, -120.0f};
        target.readings = c.readings;
        RecordingProgress progress;

        const auto result = runWith (target, progress);

        EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::failed) << c.what;
        EXPECT_EQ (result.passes, static_cast<int> (c.levels.size())) << c.what;
        // The result keeps the last trial level, although the master level itself has gone to -120
        // by then.
        EXPECT_FLOAT_EQ (result.levelDb, c.levels.back()) << c.what;
        EXPECT_EQ (target.callsStartingWith ("store"), juce::StringArray ("store -23 73 -120")) << c.what;
        EXPECT_FLOAT_EQ (target.volumes.back(), -120.0f) << c.what;
        EXPECT_EQ (target.calls[target.calls.size() - 1], "noise 201 off") << c.what;

        // Each pass applies its trial level first.
        std::vector<float> passLevels;
        // A pass begins with supervise and then volume. The settling steps contain that pair too,
        // but there another volume line comes just before it, which the last condition rules out.
        // The checks on i keep the look ahead and the look back inside the list.
        for (int i = 0; i + 1 < target.calls.size(); ++i)
            if (target.calls[i] == "supervise" && target.calls[i + 1].startsWith ("volume") && i > 0 &&
                !target.calls[i - 1].startsWith ("volume"))
                passLevels.push_back (target.calls[i + 1].fromFirstOccurrenceOf (" ", false, false).getFloatValue());
        EXPECT_EQ (passLevels, c.levels) << c.what;
    }
}

TEST (ReferenceLevelRun, AReadingAtTheTargetThatDoesNotHoldGoesOnFromTheSecondReading)
{
    ScriptedTarget target;
    // The first 73 meets the target but the confirming 72 does not, so the search steps from 72: 1
    // dB up to -29. There 73 is read twice, and -29 less 8 gives -37.
    target.readings = {73, 72, 73, 73};
    RecordingProgress progress;

    const auto result = runWith (target, progress);

    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::succeeded);
    EXPECT_FLOAT_EQ (result.levelDb, -29.0f) << "one dB up from the second reading";
    EXPECT_FLOAT_EQ (result.calibratedDb, -37.0f);
}

TEST (ReferenceLevelRun, TheCalibratedLevelFollowsTheSignalLevelAndTheMonitorClass)
{
    struct Case
    {
        const char* className;
        int lufs;
        float expected;
    };
    // The rows fit level - (lufs + 23) - 8, without the 8 for TKMonitorGen1. ThreewayGen1_1 at
    // -20: -30 - 3 - 8 = -41. TwowayGen1 at -30: -30 + 7 - 8 = -31.
    const Case cases[] = {
        {"TwowayGen2", -23, -38.0f},    {"TKMonitorGen1", -23, -30.0f}, {"ThreewayGen1_1", -20, -41.0f},
        {"TKMonitorGen1", -20, -33.0f}, {"TwowayGen1", -30, -31.0f},    {"ThreewayGen2", 0, -61.0f},
    };

    for (const auto& c : cases)
    {
        ScriptedTarget target;
        target.devices = {{"7", c.className, "normal", true, true}};
        target.loudness = {c.lufs, 80, -120.0f};
        // Both readings meet the target of 80, so the search ends in its first pass at -30 and the
        // expected values depend on class and signal level alone.
        target.readings = {80, 80};
        RecordingProgress progress;

        const auto result = runWith (target, progress);

        EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::succeeded) << c.className;
        EXPECT_FLOAT_EQ (result.calibratedDb, c.expected) << c.className << " " << c.lufs;
        EXPECT_FLOAT_EQ (target.loudness.calibratedDb, c.expected) << c.className;
        EXPECT_EQ (target.loudness.signalLufs, c.lufs);
        EXPECT_EQ (target.loudness.targetSplDb, 80);
    }
}

TEST (ReferenceLevelRun, ATargetOfZeroPlaysTheNoiseWithoutASearch)
{
    ScriptedTarget target;
    target.loudness = {-23, 0, -120.0f};
    RecordingProgress progress;

    const auto result = runWith (target, progress);

    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::skipped);
    // Only the start level is applied; unlike after a finished search, the master level is not
    // taken to -120.
    EXPECT_EQ (target.volumes, std::vector<float>{-30.0f});
    EXPECT_TRUE (target.callsStartingWith ("read").isEmpty());
    EXPECT_TRUE (target.callsStartingWith ("store").isEmpty());
    EXPECT_EQ (target.callsStartingWith ("noise"), juce::StringArray ("noise 201 on", "noise 201 off"));
    EXPECT_TRUE (progress.waits.empty());
}

// A candidate needs an accepted class name and both flags true. A soloed candidate wins over
// others listed earlier; without one, the first candidate in list order is taken, and an empty
// string means there is none. In the third case neither soloed device is a candidate, so the
// choice falls to device 3.
TEST (ReferenceLevelRun, TheMonitorChoice)
{
    struct Case
    {
        const char* what;
        std::vector<Device> devices;
        const char* chosen;
    };
    const std::vector<Case> cases{
        {"two soloed: the first in list order",
         {{"1", "TwowayGen2", "muted", true, true},
          {"2", "ThreewayGen2", "soloed", true, true},
          {"3", "TwowayGen1", "soloed", true, true}},
         "2"},
        {"none soloed: the first monitor",
         {{"1", "SubwooferGen2", "normal", true, true},
          {"2", "ThreewayGen1", "normal", true, true},
          {"3", "TwowayGen2", "normal", true, true}},
         "2"},
        {"a soloed monitor offline or outside the group does not count",
         {{"1", "TwowayGen2", "soloed", true, false},
          {"2", "TwowayGen2", "soloed", false, true},
          {"3", "TKMonitorGen1", "normal", true, true}},
         "3"},
        {"subwoofers, woofer extensions and digital interfaces are never chosen",
         {{"1", "SubwooferGen1", "soloed", true, true},
          {"2", "WooferExtensionGen2", "soloed", true, true},
          {"3", "AesEbuDevGen2", "soloed", true, true},
          {"4", "TKSubwooferGen1", "soloed", true, true}},
         ""},
        {"class names compared exactly", {{"1", "twowaygen2", "soloed", true, true}}, ""},
        {"nothing", {}, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ReferenceLevelRun::chooseMonitor (c.devices), juce::String (c.chosen)) << c.what;
}

// The run ends before any solo, volume or noise call, so there is no noise to switch off and no
// level to restore.
TEST (ReferenceLevelRun, WithoutAMonitorNothingPlaysAndNothingIsStored)
{
    ScriptedTarget target;
    target.devices = {{"1", "SubwooferGen2", "normal", true, true}, {"2", "TwowayGen2", "normal", true, false}};
    RecordingProgress progress;

    const auto result = runWith (target, progress);

    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::noMonitor);
    EXPECT_EQ (target.calls, juce::StringArray ("supervise"));
    EXPECT_EQ (progress.progress, std::vector<double>{0.5}) << "the bar stays at half";
}

TEST (ReferenceLevelRun, ACancelInAnyPauseStopsTheNoiseAndStoresNothing)
{
    // Readings that keep missing the target in alternate directions: only a cancel ends it.
    for (int stopAfter = 0; stopAfter <= 12; ++stopAfter)
    {
        ScriptedTarget target;
        // 72 raises the level by 1 and 74 lowers it by 1, so it swings between -30 and -29 without
        // meeting 73. Four passes use four of the eight readings.
        target.readings = {72, 74, 72, 74, 72, 74, 72, 74};
        RecordingProgress progress;
        progress.stopAfterWaits = stopAfter;

        const auto result = runWith (target, progress);

        EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::cancelled) << stopAfter;
        EXPECT_EQ (static_cast<int> (progress.waits.size()), stopAfter) << "no pause after the cancel";
        EXPECT_TRUE (target.callsStartingWith ("store").isEmpty()) << stopAfter;
        EXPECT_NE (target.volumes.back(), -120.0f) << "the master level stays at the last trial level";
        EXPECT_FLOAT_EQ (target.volumes.back(), result.levelDb) << stopAfter;
        EXPECT_EQ (target.calls[target.calls.size() - 1], "noise 201 off") << stopAfter;
    }
}

//==============================================================================
TEST (ReferenceLevelRun, TheCompletionByOutcome)
{
    struct Case
    {
        const char* what;
        bool cancelled;
        // Placed in the target as the calibrated level. complete() receives no run result and
        // decides from this value and the cancel flag.
        float stored;
        bool succeeded, warning;
        const char* text;
        juce::StringArray calls;
    };
    // NaN is false in every <, > and == comparison, so a check that only asks whether the level is
    // too low would take it for a success.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // A cancel outranks a valid stored -30: the level is reset to -120, signal and target values
    // are kept, and no clear follows. A failure only clears solo and mute. A success sets preset
    // level 1 before it switches the reference level on, and clears last.
    const std::vector<Case> cases{
        {"cancelled", true, -30.0f, false, true, "Operation Canceled!", {"store -20 80 -120"}},
        {"failed", false, -120.0f, false, true, "Failed to calibrate!", {"clear"}},
        {"not a number", false, nan, false, true, "Failed to calibrate!", {"clear"}},
        {"calibrated",
         false,
         -30.0f,
         true,
         false,
         "Reference level calibration was successfully completed.",
         {"preset1 -30", "reference on", "clear"}},
    };

    for (const auto& c : cases)
    {
        ScriptedTarget target;
        target.loudness = {-20, 80, c.stored};

        const auto completion = ReferenceLevelRun::complete (target, c.cancelled);

        EXPECT_EQ (completion.succeeded, c.succeeded) << c.what;
        EXPECT_EQ (completion.warning, c.warning) << c.what;
        EXPECT_EQ (completion.title, "Reference Level Calibration") << c.what;
        EXPECT_EQ (completion.text, c.text) << c.what;
        EXPECT_EQ (target.calls, c.calls) << c.what;
    }
}

TEST (LoudnessStandards, TheEightStandards)
{
    struct Case
    {
        const char* name;
        int lufs, spl;
        bool measures;
    };
    const Case expected[] = {
        {"EBU R128", -23, 73, true},
        {"ATSC A/85 <1,499 ft3", -20, 76, true},
        {"ATSC A/85 1,500 - 4,999 ft3", -20, 78, true},
        {"ATSC A/85 5,000 - 9,999 ft3", -20, 80, true},
        {"ATSC A/85 10,000 - 19,000 ft3", -20, 83, true},
        {"ATSC A/85 >20,000 ft3", -20, 85, true},
        {"User Specified", -23, 73, true},
        {"Remove Calibration", -23, 73, false},
    };

    // ASSERT ends the test here, because a larger count would make the loop read past the end of
    // expected.
    ASSERT_EQ (LoudnessStandards::count, 8);

    for (int i = 0; i < LoudnessStandards::count; ++i)
    {
        const auto& s = LoudnessStandards::at (i);
        EXPECT_STREQ (s.name, expected[i].name);
        EXPECT_EQ (s.lufs, expected[i].lufs) << s.name;
        EXPECT_EQ (s.splDb, expected[i].spl) << s.name;
        EXPECT_EQ (LoudnessStandards::measures (i), expected[i].measures) << s.name;
        // The same as minLufs <= lufs <= maxLufs, with both ends included.
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (s.lufs - LoudnessStandards::minLufs,
                                                        LoudnessStandards::maxLufs - LoudnessStandards::minLufs));
    }

    // Indexes outside the table are accepted: -1 falls back to the first standard, and 8, one past
    // the last, counts as not measuring.
    EXPECT_STREQ (LoudnessStandards::at (-1).name, "EBU R128");
    EXPECT_FALSE (LoudnessStandards::measures (8));
}
