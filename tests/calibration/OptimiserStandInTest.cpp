// The optimiser stand-ins run as the calibration pages run them: copied into a calibration
// folder (which drops their execute permission) and started there by OptimiserProcess.
#include "calibration/FlatResponse.h"
#include "calibration/OptimiserProcess.h"
#include "calibration/ResponseReaders.h"
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "devices/results/RoomFit2Result.h"
#include "sim/SimSleeper.h"

#include "support/CalibrationDevices.h"
#include "support/Recordings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A bound for a program that does not end, not an expected duration.
constexpr int runTimeoutMs = 60000;
// The folder comes from the build as a macro, so the programs must be built before these tests
// run.
const juce::File toolsFolder{ORV_SIM_TOOLS_DIR};

// One loudspeaker of a job: the serial names its files, the sweep level is the one written into
// the job, and the signal is what its recording will hold.
struct Loudspeaker
{
    juce::String serial;
    juce::String optimiserModel;
    double sweepLevelDb = 0.0;
    Recordings::Signal signal;
};

class StandIn : public testing::Test
{
protected:
    /** Deploys a program into the calibration folder as the controller's start-up does. */
    void deploy (const char* name) { ASSERT_TRUE (toolsFolder.getChildFile (name).copyFileTo (folder[name])); }

    // Adds one recording to the job and writes its WAV file. Position 0 has no suffix, so serial
    // 1001 gives 1001.wav and then 1001_1.wav for position 1. Calls append, so their order is the
    // order of the loudspeakers in the job.
    void addToRoomJob (const Loudspeaker& loudspeaker, int position = 0)
    {
        const auto suffix = position == 0 ? juce::String() : "_" + juce::String (position);
        const auto line = loudspeaker.serial + suffix + ".wav\t" + loudspeaker.optimiserModel +
                          "\t0001\t0001\t123456\t" + loudspeaker.serial + suffix + ".gtd\t" +
                          juce::String (loudspeaker.sweepLevelDb) + "\t" + loudspeaker.optimiserModel + "_Name\t\r\n";
        // The job carries two identical lines per recording, while the count given to the program
        // is that of loudspeakers. The null line ending keeps the \r\n of the text as written.
        folder["roomopt.txt"].appendText (line + line, false, false, nullptr);
        ASSERT_TRUE (Recordings::write (folder[loudspeaker.serial + suffix + ".wav"], loudspeaker.signal));
    }

    void script (const juce::String& text) { ASSERT_TRUE (folder["sim-optimiser.cfg"].replaceWithText (text)); }

    // Deploys and runs the program on whatever job the folder holds, so the recordings and any
    // script come first. The exit code and output stay in `process` for the test to read.
    OptimiserProcess::Outcome runRoomOpt (int count, int positions = 1)
    {
        deploy (OptimiserProcess::roomOptimiserFileName);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE (process.startRoomOptimiser (folder.get(), count, positions));
        return process.waitForExit (runTimeoutMs);
    }

    CalibrationTextResult resultOf (const juce::String& serial)
    {
        juce::FileInputStream stream (folder[serial + ".txt"]);
        return CalibrationTextResult::read (stream);
    }

    // Default row rules are returned for whatever name the reader asks about, so no rows are cut
    // for a particular model and the full axis can be counted.
    ResponseRows textRowsOf (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        return ResponseReaders::readTextResult (stream,
                                                [] (const juce::String&) { return ResponseReaders::TextRowRules{}; });
    }

    // Members are destroyed in reverse order, so the process object goes before the folder its
    // program works in.
    TempFolder folder;
    OptimiserProcess process;
};

/** The level a loudspeaker's recording shows at a 0 dB sweep. */
double levelAtFullSweep (const Loudspeaker& loudspeaker)
{
    // Taking off the sweep level makes recordings comparable: one at -25 dB from a -5 dB sweep
    // counts as -20 dB.
    return Recordings::levelOf (loudspeaker.signal) - loudspeaker.sweepLevelDb;
}

// The search starts at 0 dB, so the result is at most 0, also for an empty list.
double quietestOf (std::initializer_list<Loudspeaker> loudspeakers)
{
    double quietest = 0.0;

    for (const auto& loudspeaker : loudspeakers)
        quietest = std::min (quietest, levelAtFullSweep (loudspeaker));

    return quietest;
}

const Loudspeaker left{"1001", "Q606A", 0.0, {0, 16000.0, 4000.0}};
const Loudspeaker centre{"1002", "Q606A", -5.0, {96, 12000.0, 3000.0}};
const Loudspeaker right{"1003", "Q606A", 0.0, {48, 16000.0, 5000.0}};
const Loudspeaker sub{"1004", "Q504A", 0.0, {24, 20000.0, 2000.0, 63.0, 6000.0}};

// Runs a whole job of four and checks the files it leaves: a .txt result and a .tt response for
// each loudspeaker, and the shared progress file.
TEST_F (StandIn, RoomOptGivesEveryLoudspeakerItsTimeOfFlightLevelAndResponse)
{
    for (const auto& loudspeaker : {left, centre, right, sub})
        addToRoomJob (loudspeaker);

    ASSERT_EQ (runRoomOpt (4), OptimiserProcess::Outcome::exited) << process.getOutputTail();
    EXPECT_TRUE (process.succeeded());
    EXPECT_FALSE (folder["error.txt"].exists());
    EXPECT_TRUE (process.getOutputTail().contains ("roomopt: done"));

    // Each is set to be heard as loud as the quietest one (its level at a 0 dB sweep).
    const auto quietest = quietestOf ({left, centre, right, sub});

    for (const auto& loudspeaker : {left, centre, right, sub})
    {
        SCOPED_TRACE (loudspeaker.serial);
        const auto result = resultOf (loudspeaker.serial);
        ASSERT_TRUE (result.isReadable);
        EXPECT_EQ (result.model.value_or (""), loudspeaker.optimiserModel);
        // The tolerance of one microsecond is far below one frame, which is about 20.8
        // microseconds, so a delay that is off by a single frame fails.
        EXPECT_NEAR (*result.timeOfFlightSeconds, loudspeaker.signal.delayFrames / 48000.0, 1.0e-6);
        // The quietest loudspeaker gets 0 dB and louder ones a negative level, since the others
        // are turned down to it and it is not turned up.
        EXPECT_NEAR (*result.levelDb, quietest - levelAtFullSweep (loudspeaker), 0.01);
        EXPECT_LE (*result.levelDb, 0.0f);

        const auto rows = textRowsOf (folder[loudspeaker.serial + ".tt"]);
        ASSERT_EQ (rows.size(), static_cast<size_t> (FlatResponse::numRows));
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_FLOAT_EQ (rows[i].frequencyHz, FlatResponse::frequencies()[i]);
            // The three curves must agree row by row: the corrected response is the measured one
            // plus the sum of the filters, in dB.
            EXPECT_NEAR (rows[i].correctedDb, rows[i].measuredDb + rows[i].filterSumDb, 1.0e-3);
        }
    }

    // The subwoofer's 63 Hz tone stands out: its first notch takes it back.
    const auto subResult = resultOf (sub.serial);
    ASSERT_TRUE (subResult.notches[0].frequencyHz.has_value());
    // A 24th of an octave either way allows about 61.2 to 64.8 Hz.
    EXPECT_NEAR (std::log2 (*subResult.notches[0].frequencyHz / 63.0), 0.0, 1.0 / 24.0);
    EXPECT_LT (*subResult.notches[0].gainDb, -3.0f);
    EXPECT_FALSE (subResult.shelves[0].gainDb.has_value()); // no shelves for a subwoofer
    EXPECT_TRUE (resultOf (left.serial).shelves[0].gainDb.has_value());

    // The progress file is left with the last loudspeaker.
    CalibrationDevices devices;
    // The names shown in the progress come from this list, matched by serial number, so the
    // serials must be those of the job.
    devices.add ("Q606A", 1001);
    devices.add ("Q606A", 1002);
    devices.add ("Q606A", 1003);
    devices.add ("Q401A", 1004, "Sub");
    juce::String progress;
    const auto readout = ResponseReaders::readRoomFitText (nullptr, progress, true, {folder.get(), {}}, devices.list());
    EXPECT_EQ (progress, "Sub (4/4)");
    EXPECT_FALSE (readout.rows.empty());
    // The subwoofer's progress rows end below 200 Hz, although its .tt file, checked above, has
    // the whole axis.
    EXPECT_LT (readout.rows.back().frequencyHz, 200.0f);
}

// Two runs over the same folder must give identical text, so nothing in the results may depend on
// the time or on unseeded random numbers.
TEST_F (StandIn, TheSameRecordingsGiveTheSameResults)
{
    addToRoomJob (centre);
    ASSERT_TRUE (runRoomOpt (1) == OptimiserProcess::Outcome::exited && process.succeeded());
    const auto first = folder["1002.txt"].loadFileAsString() + folder["1002.tt"].loadFileAsString();

    // The program is already deployed and the job still in place, so it is started directly;
    // calling addToRoomJob again would have lengthened the job.
    ASSERT_TRUE (process.startRoomOptimiser (folder.get(), 1, 1));
    ASSERT_TRUE (process.waitForExit (runTimeoutMs) == OptimiserProcess::Outcome::exited && process.succeeded());
    EXPECT_EQ (folder["1002.txt"].loadFileAsString() + folder["1002.tt"].loadFileAsString(), first);
}

// Two loudspeakers at two positions make four recordings, which must be reduced to one result per
// loudspeaker.
TEST_F (StandIn, FurtherPositionsAreReadAndAveraged)
{
    auto atSecond = left;
    // The delay and peak stay the same and the noise doubles, so the average differs from either
    // position alone.
    atSecond.signal.noise = 8000.0;
    addToRoomJob (left, 0);
    addToRoomJob (atSecond, 1);
    addToRoomJob (right, 0);
    // The same recording at both positions keeps the right loudspeaker's average equal to its
    // single level.
    addToRoomJob (right, 1);

    ASSERT_TRUE (runRoomOpt (2, 2) == OptimiserProcess::Outcome::exited && process.succeeded())
        << process.getOutputTail();

    // Left averages to about -20 dB, louder than right's -21 dB at both positions: it is turned down.
    const auto leftAverage = (Recordings::levelOf (left.signal) + Recordings::levelOf (atSecond.signal)) / 2.0;
    // Guards the premise: if the left were not the louder one, the levels expected below would
    // change places.
    ASSERT_GT (leftAverage, Recordings::levelOf (right.signal));
    // With the averages of about -21 and -20 dB, the left is set to about -1 dB and the right
    // stays at 0.
    EXPECT_NEAR (*resultOf (left.serial).levelDb, Recordings::levelOf (right.signal) - leftAverage, 0.01);
    EXPECT_NEAR (*resultOf (right.serial).levelDb, 0.0, 0.01);
}

// One way to spoil a recording: `what` becomes part of the test name, `make` changes the file, and
// `reason` is the text expected in error.txt.
struct BadRecording
{
    const char* what;
    std::function<void (const juce::File&)> make;
    const char* reason;
};

// Joins the fixture with the parameter, so each bad recording runs as its own test in a fresh
// folder.
class BadRecordings : public StandIn, public testing::WithParamInterface<BadRecording>
{
};

// One good and one bad recording: the good loudspeaker must get no result either, so a failed run
// cannot leave a partial set that looks complete.
TEST_P (BadRecordings, GiveErrorTextAndNoResults)
{
    addToRoomJob (left);
    addToRoomJob (right);
    // Must follow addToRoomJob, which has just written a good recording under this name.
    GetParam().make (folder[right.serial + ".wav"]);

    ASSERT_EQ (runRoomOpt (2), OptimiserProcess::Outcome::exited);
    // The program ends by itself with code 1; a crash or time-out would not count as a handled
    // error.
    EXPECT_EQ (process.getExitCode(), 1);
    const auto error = folder["error.txt"].loadFileAsString();
    EXPECT_TRUE (error.contains ("1003.wav")) << error;
    EXPECT_TRUE (error.contains (GetParam().reason)) << error;
    EXPECT_FALSE (folder[left.serial + ".txt"].exists());
    EXPECT_FALSE (folder["roomfit.txt"].exists());
}

// The last argument builds the test names. GoogleTest allows no spaces in them, so "no data chunk"
// becomes no_data_chunk.
INSTANTIATE_TEST_SUITE_P (
    StandIn, BadRecordings,
    testing::Values (BadRecording{"missing", [] (const juce::File& f) { f.deleteFile(); }, "missing"},
                     BadRecording{"short",
                                  [] (const juce::File& f)
                                  {
                                      Recordings::Signal s;
                                      // 100 frames at 48 kHz are about 2 ms.
                                      s.frames = 100;
                                      Recordings::write (f, s);
                                  },
                                  "too short"},
                     BadRecording{"silent",
                                  [] (const juce::File& f)
                                  {
                                      Recordings::Signal s;
                                      // The file is still a proper WAV, but with neither peak nor
                                      // noise it has nothing to measure.
                                      s.peak = s.noise = 0.0;
                                      Recordings::write (f, s);
                                  },
                                  "silent"},
                     BadRecording{"text", [] (const juce::File& f) { f.replaceWithText ("not a recording"); },
                                  "not a WAV"},
                     BadRecording{"no data chunk",
                                  [] (const juce::File& f)
                                  {
                                      juce::MemoryBlock head;
                                      f.loadFileAsData (head);
                                      // In a plain PCM WAV the RIFF header takes 12 bytes and the
                                      // format chunk 24, so a cut at 36 leaves a readable format
                                      // and ends just before the data chunk.
                                      f.replaceWithData (head.getData(), 36);
                                  },
                                  "without samples"}),
    [] (const testing::TestParamInfo<BadRecording>& paramInfo)
    { return juce::String (paramInfo.param.what).replaceCharacter (' ', '_').toStdString(); });

// Covers two errors in one folder: first a missing job file, then a loudspeaker count of 0.
TEST_F (StandIn, BadArgumentsOrNoJobGiveErrorText)
{
    deploy (OptimiserProcess::roomOptimiserFileName);
    ASSERT_TRUE (process.startRoomOptimiser (folder.get(), 1, 1));
    EXPECT_EQ (process.waitForExit (runTimeoutMs), OptimiserProcess::Outcome::exited);
    EXPECT_EQ (process.getExitCode(), 1);
    EXPECT_TRUE (folder["error.txt"].loadFileAsString().contains ("roomopt.txt"));

    // The same object can start again because the first run has ended. The second text must
    // replace the first in error.txt, or it would not start with "usage".
    ASSERT_TRUE (process.startRoomOptimiser (folder.get(), 0, 1));
    EXPECT_EQ (process.waitForExit (runTimeoutMs), OptimiserProcess::Outcome::exited);
    EXPECT_EQ (process.getExitCode(), 1);
    EXPECT_TRUE (folder["error.txt"].loadFileAsString().startsWith ("usage"));
}

TEST_F (StandIn, AScriptedFailureWritesItsMessage)
{
    addToRoomJob (left);
    // The script may hold comment lines and spaces around the equals sign.
    script ("# a failing optimiser\nfault = fail\nmessage = Optimization failed: not enough memory\n");

    ASSERT_EQ (runRoomOpt (1), OptimiserProcess::Outcome::exited);
    EXPECT_EQ (process.getExitCode(), 1);
    // The message arrives exactly as scripted, with no line end added.
    EXPECT_EQ (folder["error.txt"].loadFileAsString(), "Optimization failed: not enough memory");
}

TEST_F (StandIn, AStopHalfwayLeavesTheFirstHalfAndAHalfWrittenProgressFile)
{
    for (const auto& loudspeaker : {left, centre, right, sub})
        addToRoomJob (loudspeaker);
    script ("fault=halfway");

    ASSERT_EQ (runRoomOpt (4), OptimiserProcess::Outcome::exited);
    // No error.txt is written here, so the exit code is what tells this run from a good one, even
    // with results in the folder.
    EXPECT_EQ (process.getExitCode(), 3);
    EXPECT_FALSE (process.succeeded());
    EXPECT_FALSE (folder["error.txt"].exists());
    // Half of four loudspeakers: the first two in job order are finished and the last two have no
    // file.
    EXPECT_TRUE (folder["1001.txt"].exists() && folder["1002.txt"].exists());
    EXPECT_FALSE (folder["1003.txt"].exists() || folder["1004.txt"].exists());

    const auto rows = textRowsOf (folder["roomfit.txt"]);
    // Half of the 544 rows, 272, can be read from the unfinished file.
    EXPECT_EQ (rows.size(), static_cast<size_t> (FlatResponse::numRows / 2));
}

// A program ended by a signal has no exit code of its own, so -1 is reported and cannot be taken
// for 0.
TEST_F (StandIn, ACrashIsNeverASuccess)
{
    addToRoomJob (left);
    script ("fault=crash");

    EXPECT_EQ (runRoomOpt (1), OptimiserProcess::Outcome::crashed);
    EXPECT_FALSE (process.succeeded());
    EXPECT_EQ (process.getExitCode(), -1);
}

TEST_F (StandIn, AHangIsKilledAtTheTimeOutAndItsProgressFileReadWhileWritten)
{
    for (const auto& loudspeaker : {left, centre})
        addToRoomJob (loudspeaker);
    script ("fault=hang");
    deploy (OptimiserProcess::roomOptimiserFileName);

    // Declared before the process that refers to it, so it outlives it. The fixture's own process
    // has no simulated sleeper, hence a second one and the deployment by hand above.
    sim::SimSleeper sleeper;
    OptimiserProcess hanging (sleeper);
    ASSERT_TRUE (hanging.startRoomOptimiser (folder.get(), 2, 1));

    // The program runs in real time: wait (bounded) until it says it hangs.
    for (int i = 0; i < 1000 && !hanging.getOutputTail().contains ("hanging"); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (hanging.getOutputTail().contains ("hanging")) << hanging.getOutputTail();

    CalibrationDevices devices;
    devices.add ("Q606A", 1001, "Left");
    devices.add ("Q606A", 1002, "Centre");
    juce::String progress;
    const auto readout = ResponseReaders::readRoomFitText (nullptr, progress, true, {folder.get(), {}}, devices.list());
    // The first loudspeaker is done and the second is under way when the program stops moving.
    EXPECT_EQ (progress, "Centre (2/2)");
    EXPECT_EQ (readout.rows.size(), static_cast<size_t> (FlatResponse::numRows / 2)); // the cut row is left out

    // These 5000 ms pass in the simulated sleeper, so the time-out is reached without the test
    // waiting for it.
    EXPECT_EQ (hanging.waitForExit (5000), OptimiserProcess::Outcome::timedOut);
    EXPECT_GE (sleeper.getElapsedMs(), 5000);
    EXPECT_FALSE (hanging.succeeded());
}

//==============================================================================
TEST_F (StandIn, LowOptWritesTheWooferSystemResults)
{
    // The serial must survive as a 64-bit number: cut to 32 bits it would name other files and
    // none of the results below would be found.
    const juce::String woofer = "5000000001"; // above 2^32
    const juce::String main = "2001";
    // This pair goes into the list twice, and the closing entry after it has dashes and zero
    // serials in place of a loudspeaker.
    const auto pair = R"({"WE_description": "W", "WE_UID": 5000000001, "WE_model": "R601A", "Main_description": "M",
                          "Main_UID": 2001, "Main_model": "Q203A", "Gain": -20})";
    const auto closing = R"({"WE_description": "-", "WE_UID": 0, "WE_model": "-", "Main_description": "-",
                             "Main_UID": 0, "Main_model": "-", "Gain": 0})";
    // The second measurement has the text "null" instead of a list of pairs. It must not count as
    // a step, as the total of 1 in the progress file shows.
    folder["lowopt_config.txt"].replaceWithText (
        juce::String (R"({"FileVersion": 1, "Measurement": [{"Positions": 1, "Microphone": 123456, "Cal_mode": 0,
             "BassExtensionXOMIN": 150, "BassExtensionXOMAX": 250, "BassExtensionXO": 250, "Pairs": [)") +
        pair + ", " + pair + ", " + closing +
        R"(]}, {"Positions": 1, "Microphone": 123456, "Cal_mode": 0, "Pairs": "null"}]})");

    Recordings::Signal wooferSignal{0, 20000.0, 2000.0, 45.0, 8000.0};
    // The digit after the underscore follows Cal_mode: 0 here, 2 in the test after this one. A
    // pair needs recordings of both its loudspeakers, named by their serials.
    ASSERT_TRUE (Recordings::write (folder[woofer + "_0F0.wav"], wooferSignal));
    ASSERT_TRUE (Recordings::write (folder[woofer + "_0B0.wav"], wooferSignal));
    ASSERT_TRUE (Recordings::write (folder[main + "_0X0.wav"], Recordings::Signal{}));

    deploy (OptimiserProcess::wooferOptimiserFileName);
    // Just the folder is passed; the positions and pairs are read from the configuration file.
    ASSERT_TRUE (process.startWooferOptimiser (folder.get()));
    ASSERT_EQ (process.waitForExit (runTimeoutMs), OptimiserProcess::Outcome::exited);
    ASSERT_TRUE (process.succeeded()) << process.getOutputTail();

    juce::FileInputStream wooferStream (folder[woofer + "_WS.txt"]);
    const auto wooferResult = RoomFit2Result::read (wooferStream);
    ASSERT_TRUE (wooferResult.isReadable);
    // The range comes from BassExtensionXOMIN and BassExtensionXOMAX in the configuration, both
    // ends included.
    EXPECT_GE (wooferResult.crossoverHz, 150);
    EXPECT_LE (wooferResult.crossoverHz, 250);
    EXPECT_TRUE (wooferResult.hasFilterGroups);
    // Stops the test here on an empty list, because the next line reads its first entry.
    ASSERT_FALSE (wooferResult.placements.empty());
    EXPECT_EQ (wooferResult.placements[0].set, RoomFit2Result::Set::bw);

    juce::FileInputStream mainStream (folder[main + "_Main.txt"]);
    const auto mainResult = RoomFit2Result::read (mainStream);
    EXPECT_TRUE (mainResult.isReadable);
    // Both halves of a pair must be given the same crossover frequency, or their ranges would
    // overlap or leave a gap.
    EXPECT_EQ (mainResult.crossoverHz, wooferResult.crossoverHz);

    EXPECT_EQ (textRowsOf (folder[woofer + "_we.tt"]).size(), static_cast<size_t> (FlatResponse::numRows));

    juce::var progress;
    juce::FileInputStream progressStream (folder["lowopt_progress.txt"]);
    ASSERT_TRUE (ResultJson::parse (progressStream, progress).wasOk());
    EXPECT_EQ (static_cast<int> (progress["CurrentStep"]), 1);
    EXPECT_EQ (static_cast<int> (progress["TotalSteps"]), 1);
    // A finished run leaves its progress at step 1 of 1 and 100 percent.
    EXPECT_EQ (static_cast<int> (progress["StepPercent"]), 100);
}

// The configuration is valid but no recording exists, so the run must fail and name the file it
// looked for, built from serial 7 and Cal_mode 2.
TEST_F (StandIn, LowOptWithoutItsRecordingsFails)
{
    folder["lowopt_config.txt"].replaceWithText (
        R"({"Measurement": [{"Positions": 1, "Cal_mode": 2, "Pairs": [{"WE_UID": 7, "Main_UID": 8}]}]})");
    deploy (OptimiserProcess::wooferOptimiserFileName);
    ASSERT_TRUE (process.startWooferOptimiser (folder.get()));
    ASSERT_EQ (process.waitForExit (runTimeoutMs), OptimiserProcess::Outcome::exited);
    EXPECT_EQ (process.getExitCode(), 1);
    EXPECT_TRUE (folder["error.txt"].loadFileAsString().contains ("7_2W0.wav"));
}

//==============================================================================
TEST_F (StandIn, RoomFitTurnsTheRequestIntoTheReply)
{
    // The serials and sweep levels repeat those of left, centre and sub above, and the expected
    // levels are computed from those constants, so both places must change together.
    folder["toroomfit.json"].replaceWithText (R"({"setupname": "a.tyr", "nmultipoint": 0, "speakers": [
        {"uid": "1001", "type": "mon", "model": "Q606A", "levelsweep": 0.0},
        {"uid": "1002", "type": "mon", "model": "Q606A", "levelsweep": -5.0},
        {"uid": "1004", "type": "sub", "model": "Q401A", "levelsweep": 0.0}]})");
    for (const auto& loudspeaker : {left, centre, sub})
        ASSERT_TRUE (Recordings::write (folder[loudspeaker.serial + ".wav"], loudspeaker.signal));

    // This program runs from the tools folder and is told the calibration folder as its argument,
    // unlike the other two, which are copied there first.
    ASSERT_TRUE (process.start (toolsFolder.getChildFile ("roomfit"), {folder.get().getFullPathName()}));
    ASSERT_EQ (process.waitForExit (runTimeoutMs), OptimiserProcess::Outcome::exited);
    ASSERT_TRUE (process.succeeded()) << process.getOutputTail();

    juce::var reply;
    juce::FileInputStream stream (folder["toorv.json"]);
    ASSERT_TRUE (ResultJson::parse (stream, reply).wasOk());
    EXPECT_EQ (reply["status"]["currentstate"].toString(), "5");
    const auto* speakers = reply["speaker"].getArray();
    ASSERT_NE (speakers, nullptr);
    ASSERT_EQ (speakers->size(), 3);

    // The centre has the longest delay, 96 frames or 2 ms. The others are delayed to match it: the
    // left by 2 ms, the subwoofer by 2 - 0.5 = 1.5 ms, the centre by 0.
    const auto farthest = centre.signal.delayFrames / 48000.0;
    // The reply is read by index, so this must be the order of the speakers in the request.
    const Loudspeaker* order[] = {&left, &centre, &sub};
    for (int i = 0; i < 3; ++i)
    {
        const auto result = RoomFitResult::read (speakers->getReference (i));
        ASSERT_TRUE (result.isReadable);
        EXPECT_NEAR (result.delaySeconds, farthest - order[i]->signal.delayFrames / 48000.0, 1.0e-6);
        // The sign is the reverse of the other program's level: a loudspeaker 3 dB louder than the
        // quietest has +3 here and -3 there.
        EXPECT_NEAR (result.levelCorrectionDb, levelAtFullSweep (*order[i]) - quietestOf ({left, centre, sub}), 0.01)
            << "the level applied is minus this: as loud as the quietest";
    }

    juce::FileInputStream monitorStream (folder["toorv.json"]);
    EXPECT_EQ (ResponseReaders::readRoomFitReply (monitorStream, "1001").size(),
               static_cast<size_t> (FlatResponse::numRows));
    // A new stream is opened because the first one has already been read.
    juce::FileInputStream subStream (folder["toorv.json"]);
    const auto subRows = ResponseReaders::readRoomFitReply (subStream, "1004");
    ASSERT_FALSE (subRows.empty());
    // The subwoofer's curve stops at 200 Hz at the latest, while the monitor above has a row for
    // the whole axis.
    EXPECT_LE (subRows.back().frequencyHz, 200.0f);
}
} // namespace
