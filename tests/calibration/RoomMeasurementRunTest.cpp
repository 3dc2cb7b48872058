/*
 * Runs the room measurement against a fake controller and checks the order of its calls, the level
 * of each attempt and the way it ends. FakeTarget notes the calls as text and hands out scripted
 * captures, while ImmediateJobProgress collects the status texts and can stop the run after a set
 * number of waits. The target lives in the fixture, so its record goes on growing if a test runs
 * twice. A last table checks how a finished run is turned into the next step for the user.
 */
#include "calibration/RoomMeasurementRun.h"
#include "support/ImmediateJobProgress.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
/** A controller that records what the run asks and answers each attempt from a script: the
    captures in order, a good one when the script is used up. */
class FakeTarget final : public RoomMeasurementTarget
{
public:
    std::vector<Device> devices;
    std::deque<MeasurementCapture> captures;
    // One list for the different kinds of call, so their order relative to each other can be
    // checked.
    juce::StringArray calls;
    std::vector<float> playedOffsets;
    std::vector<bool> jsonFlags;

    std::vector<Device> copyDevices() override { return devices; }
    void deleteCalibrationFiles() override { calls.add ("deleteCalibrationFiles"); }
    void deleteMeasurementFiles() override { calls.add ("deleteMeasurementFiles"); }
    void setLayoutState (const juce::String& serial, const juce::String& state) override
    {
        calls.add (serial + " " + state);
    }
    bool setCaptureFileName (const juce::String& fileName) override
    {
        calls.add ("file " + fileName);
        return true;
    }
    // The level goes into its own list and not into the text, so a test can look for a "play"
    // entry without knowing the offset.
    bool startMeasurement (const juce::String& serial, float offsetDb, bool flat) override
    {
        calls.add ("play " + serial + (flat ? " flat" : ""));
        playedOffsets.push_back (offsetDb);
        return true;
    }
    void applyVolume (float levelDb) override { calls.add ("volume " + juce::String (levelDb)); }
    // Takes the script from the front, one capture per attempt. A test therefore lists captures
    // only up to the last attempt that matters to it.
    MeasurementCapture readCapture() override
    {
        if (captures.empty())
            return good();

        const auto capture = captures.front();
        captures.pop_front();
        return capture;
    }
    // The level handed over is not recorded; the tests check the device, the position and the json
    // flag.
    void addMeasurementToJob (const juce::String& serial, int position, double, bool json) override
    {
        calls.add ("job " + serial + " " + juce::String (position));
        jsonFlags.push_back (json);
    }

    // The two bad captures differ from this one in what makes them fail: tooLoud has -1 in place
    // of -20 as its first level, and tooShort has 1000 in place of 300000 with the same levels.
    static MeasurementCapture good() { return {300000, true, -20.0, -40.0}; }
    static MeasurementCapture tooLoud() { return {300000, true, -1.0, -20.0}; }
    static MeasurementCapture tooShort() { return {1000, true, -20.0, -40.0}; }
};

// The serial text gets the ending "-S" to tell it from the bare serial. The expectations thus show
// which of the two the run uses: the bare one for recordings, the text for layout, play and job.
RoomMeasurementTarget::Device device (const char* serial, const char* className, bool inGroup = true)
{
    return {juce::String (serial) + "-S", serial, className, juce::String ("Name ") + serial, true, inGroup};
}
} // namespace

class RoomMeasurementRunTest : public ::testing::Test
{
protected:
    // Each call makes a new job on the same target and progress, so a test that runs twice has to
    // clear them in between.
    RoomMeasurementRun::Result run (int position = 0, int optimiser = RoomMeasurementRun::localProgram)
    {
        RoomMeasurementRun job (target, position, optimiser);
        job.run (progress);
        return job.getResult();
    }

    int countCalls (const juce::String& prefix) const
    {
        int n = 0;

        for (const auto& call : target.calls)
            n += call.startsWith (prefix) ? 1 : 0;

        return n;
    }

    FakeTarget target;
    ImmediateJobProgress progress;
};

TEST_F (RoomMeasurementRunTest, MeasuresEveryInGroupLoudspeakerInTurnAndEntersItIntoTheJob)
{
    // Only 101 and 103 are measured: 102 is an interface and 104 is outside the group. That is why
    // the count is 2 with four devices in the list.
    target.devices = {device ("101", "TwowayGen2"), device ("102", "AesEbuDev"), device ("103", "SubwooferGen1"),
                      device ("104", "TwowayGen2", false)};
    const auto result = run (0, RoomMeasurementRun::cloudVersion2);

    EXPECT_EQ (result.deviceCount, 2);
    EXPECT_EQ (result.acceptedCount, 2);
    EXPECT_FALSE (result.failed);
    EXPECT_EQ (target.calls[0], "deleteCalibrationFiles");
    EXPECT_EQ (target.calls[1], "deleteMeasurementFiles");
    EXPECT_TRUE (target.calls.contains ("102-S layout")) << "the interface's cell is set, it is not played";
    EXPECT_FALSE (target.calls.contains ("104-S layout")) << "outside the group: left as it was";
    EXPECT_EQ (countCalls ("play "), 2);
    EXPECT_TRUE (target.calls.contains ("file 101.wav"));
    EXPECT_TRUE (target.calls.contains ("job 103-S 0")) << "the job names the device by its serial text";
    EXPECT_EQ (target.jsonFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ (progress.statuses[0], "Measurement starts in 5 Seconds");
    // The countdown fills the statuses 0 to 4, one for each of the five seconds, so the first
    // measuring text has index 5.
    EXPECT_EQ (progress.statuses[5], "Measuring Primary Position:Name 101 (1/2)");
    EXPECT_EQ (target.calls[target.calls.size() - 1], "volume -130");
}

TEST_F (RoomMeasurementRunTest, OffsetsFollowTheAttemptsAndTheFifthFailureEndsTheRun)
{
    target.devices = {device ("1", "TwowayGen2"), device ("2", "TwowayGen2"), device ("3", "TwowayGen2"),
                      device ("4", "TwowayGen2")};
    // The first device is good at 0 dB. The second starts again at 0, goes to -5 and -10 after the
    // loud captures, stays at -10 after the short one, and goes to -15 after the next loud one.
    // That fifth attempt fails too and ends the run.
    target.captures = {FakeTarget::good(),     FakeTarget::tooLoud(), FakeTarget::tooLoud(),
                       FakeTarget::tooShort(), FakeTarget::tooLoud(), FakeTarget::tooLoud()};
    const auto result = run();

    EXPECT_EQ (result.acceptedCount, 1);
    EXPECT_TRUE (result.failed);
    EXPECT_EQ (target.playedOffsets, (std::vector<float>{0.0f, 0.0f, -5.0f, -10.0f, -10.0f, -15.0f}));
    EXPECT_FALSE (target.calls.contains ("play 3-S flat")) << "the run stopped at the second device";
    // The volume is turned down to -130 after a failed run as well, not just after a complete one.
    EXPECT_EQ (target.calls[target.calls.size() - 1], "volume -130");
}

TEST_F (RoomMeasurementRunTest, OptionalPositionsKeepTheFilesAndNameTheirRecordings)
{
    target.devices = {device ("7", "ThreewayGen2")};
    run (2, RoomMeasurementRun::localProgram);

    // The files of the primary position are still needed when further positions are added, so only
    // position 0 starts by deleting them. The position number in the recording's name keeps it
    // from replacing the first one.
    EXPECT_FALSE (target.calls.contains ("deleteCalibrationFiles"));
    EXPECT_TRUE (target.calls.contains ("file 7_2.wav"));
    EXPECT_EQ (target.jsonFlags, (std::vector<bool>{false}));
    EXPECT_EQ (progress.statuses[5], "Measuring Optional Position 2 Name 7 (1/1)");
}

TEST_F (RoomMeasurementRunTest, NothingToMeasureEndsAtOnceWithoutSound)
{
    // Neither class is one the run plays, so it has to end before the countdown and without
    // touching the volume.
    target.devices = {device ("1", "AesEbuDevGen2"), device ("2", "WooferExtensionGen2")};
    const auto result = run();

    EXPECT_EQ (result.deviceCount, 0);
    EXPECT_TRUE (progress.statuses.isEmpty()) << "no countdown";
    EXPECT_EQ (countCalls ("volume"), 0);
}

TEST_F (RoomMeasurementRunTest, CancelInTheCountdownOrBetweenAttemptsStopsTheRun)
{
    target.devices = {device ("1", "TwowayGen2"), device ("2", "TwowayGen2")};
    // Two waits fall within the five seconds of the countdown, so the run stops before anything is
    // played.
    progress.stopAfterWaits = 2;
    auto result = run();
    EXPECT_TRUE (result.stopped);
    EXPECT_EQ (countCalls ("play"), 0);

    // The calls of the first run would otherwise be counted again, and the old progress would
    // still be stopped.
    target.calls.clear();
    progress = {};
    // One wait more than the countdown has. The first attempt is too loud, and the stop comes in
    // the pause before the second, so exactly one play is recorded.
    progress.stopAfterWaits = RoomMeasurementRun::countdownSeconds + 1; // the first retry pause
    target.captures = {FakeTarget::tooLoud(), FakeTarget::tooLoud()};
    result = run();
    EXPECT_TRUE (result.stopped);
    // A cancelled run counts as stopped even though its last attempt was bad, because the five
    // attempts were not used up.
    EXPECT_FALSE (result.failed);
    EXPECT_EQ (countCalls ("play"), 1);
    EXPECT_EQ (target.calls[target.calls.size() - 1], "volume -130");
}

TEST (RoomMeasurementOutcome, ByRunResultCancelAndMode)
{
    using Kind = RoomMeasurementRun::Outcome::Kind;
    using Result = RoomMeasurementRun::Result;

    struct Case
    {
        const char* name;
        Result result;
        bool cancelled;
        int position, mode;
        Kind kind;
        const char* title;
        int positions;
    };

    // A result holds the devices, the accepted ones, then failed and stopped. A cancel, by the
    // user or by the run, wins even with one device accepted. Mode 1 asks for another position and
    // mode 0 goes straight on to optimise. The positions measured are the position plus one, so
    // optional position 1 gives 2, and runs that did not succeed give 0. Titles are compared
    // exactly, including "Window" against "window".
    const Case cases[] = {
        {"cancelled", {2, 1, false, false}, true, 0, 0, Kind::cancelled, "Progress Window", 0},
        {"stopped by the run", {2, 1, false, true}, false, 0, 0, Kind::cancelled, "Progress Window", 0},
        {"nothing", {0, 0, false, false}, false, 0, 1, Kind::nothingMeasured, "Progress window", 0},
        {"one failed", {3, 1, true, false}, false, 0, 0, Kind::failed, "Progress window", 0},
        {"single point", {3, 3, false, false}, false, 0, 0, Kind::optimise, "", 1},
        {"multi point, primary",
         {3, 3, false, false},
         false,
         0,
         1,
         Kind::askForPosition,
         "Primary position measurement completed.",
         1},
        {"multi point, optional 1",
         {3, 3, false, false},
         false,
         1,
         1,
         Kind::askForPosition,
         "Optional position 1 measurement completed",
         2},
    };

    for (const auto& c : cases)
    {
        const auto outcome = RoomMeasurementRun::outcomeOf (c.result, c.cancelled, c.position, c.mode);
        EXPECT_EQ (outcome.kind, c.kind) << c.name;
        EXPECT_EQ (outcome.title, c.title) << c.name;
        EXPECT_EQ (outcome.positionsMeasured, c.positions) << c.name;
    }
}
