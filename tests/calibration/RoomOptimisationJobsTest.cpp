// The room optimisation jobs on the optimiser stand-in ("roomopt") and on the loopback cloud.
#include "calibration/RoomOptimisationJobs.h"
#include "calibration/OptimiserProcess.h"
#include "calibration/RoomOptimisationProgress.h"
#include "sim/SimSleeper.h"

#include "support/CalibrationDevices.h"
#include "support/FifoWriter.h"
#include "support/ImmediateJobProgress.h"
#include "support/Recordings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
const juce::File toolsFolder{ORV_SIM_TOOLS_DIR};

/** A progress whose stop a test sets from its own thread; keeps the statuses. */
class FlagProgress final : public CalibrationJobProgress
{
public:
    // Read on the worker thread while the test thread sets the flag, hence the atomic.
    bool shouldStop() const override { return stop.load(); }
    void setProgress (double) override {}
    void setStatus (const juce::String& text) override
    {
        // The job adds statuses on the worker thread. A test that reads the list while the job
        // still runs must take the same lock.
        const std::lock_guard<std::mutex> guard (lock);
        statuses.add (text);
    }
    // Returns at once without sleeping, so a job that paces itself with this call spins until its
    // program ends or the stop is set. False means the stop was set.
    bool wait (int) override { return !stop.load(); }

    std::atomic<bool> stop{false};
    std::mutex lock;
    juce::StringArray statuses;
};

/** True while a process runs whose command line names the folder (the deployed optimiser). */
bool anyProcessIn (const juce::File& folder)
{
    // On Linux each running process has a folder in /proc named by its number, so the pattern
    // skips the other entries there.
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "[0-9]*"))
    {
        // The arguments in `cmdline` are separated by zero bytes. The appended zero ends the text
        // even if the process vanished after the listing and nothing was loaded. `fromUTF8` stops
        // at the first zero, so just the program's own path is compared, not its arguments.
        juce::MemoryBlock bytes;
        entry.getChildFile ("cmdline").loadFileAsData (bytes);
        bytes.append ("", 1);
        if (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData())).startsWith (folder.getFullPathName()))
            return true;
    }

    return false;
}

class LocalRoomOptimisation : public testing::Test
{
protected:
    // `ASSERT_TRUE` needs a void function and leaves just this helper when it fails; the calling
    // test goes on.
    void deploy() { ASSERT_TRUE (toolsFolder.getChildFile ("roomopt.exe").copyFileTo (folder["roomopt.exe"])); }

    /** A job of the loudspeakers with their recordings, as the measurement run leaves it. */
    void prepare (std::initializer_list<const char*> uids)
    {
        for (const auto* uid : uids)
        {
            // The fields are separated by tabs and the line ends in CR LF. For "1001" it starts
            // with "1001.wav", then "Q606A", and names "1001.gtd" further on.
            const auto line =
                juce::String (uid) + ".wav\tQ606A\t0001\t0001\t123456\t" + uid + ".gtd\t0\tQ606A_Name\t\r\n";
            // The line is written twice for each loudspeaker, so the job has to cope with
            // duplicates: two loudspeakers give four lines. The text is appended, so a second call
            // in the same folder adds to the list; a test that prepares twice must delete the file
            // in between.
            folder["roomopt.txt"].appendText (line + line, false, false, nullptr);
            ASSERT_TRUE (Recordings::write (folder[juce::String (uid) + ".wav"], Recordings::Signal{}));
        }
    }

    void script (const juce::String& text) { ASSERT_TRUE (folder["sim-optimiser.cfg"].replaceWithText (text)); }

    /** A shell program of our own in place of the optimiser; it works in its own folder. */
    void deployShell (const juce::String& body)
    {
        // The last argument forces plain LF line ends. With JUCE's default of CR LF the kernel
        // would look for an interpreter named "/bin/sh\r" and the program would not start. The
        // `cd` lets the body use bare file names such as error.txt.
        ASSERT_TRUE (
            folder["roomopt.exe"].replaceWithText ("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + body, false, false, "\n"));
    }

    // Runs the job to its end on the calling thread. The statuses are copied out because the
    // progress dies with this call.
    RoomOptimisationOutcome runJob (int count, int positions = 1)
    {
        LocalRoomOptimisationJob job (folder.get(), count, positions);
        ImmediateJobProgress progress;
        job.run (progress);
        statuses = progress.statuses;
        return job.getOutcome();
    }

    TempFolder folder;
    juce::StringArray statuses;
};
} // namespace

TEST_F (LocalRoomOptimisation, ACompleteRunSucceedsWithEveryResult)
{
    deploy();
    prepare ({"1001", "1002"});
    // A report from an earlier run must be removed before the program starts; otherwise this good
    // run would be taken for a failure. The check further down that the file is gone covers this.
    folder["error.txt"].replaceWithText ("left over from the last run");

    const auto outcome = runJob (2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    EXPECT_TRUE (folder["1001.txt"].existsAsFile() && folder["1002.txt"].existsAsFile());
    EXPECT_FALSE (folder["error.txt"].exists());
    EXPECT_EQ (statuses[0], "Optimizing... ");
    EXPECT_FALSE (anyProcessIn (folder.get()));
}

// One scripted failure. The name becomes part of the test's name, so it may hold just letters and
// digits, and the expected text need only be a part of the error shown.
struct FailingRun
{
    const char* name;
    const char* script;
    const char* expectedText;
};

class FailingLocalRun : public LocalRoomOptimisation, public testing::WithParamInterface<FailingRun>
{
};

TEST_P (FailingLocalRun, IsAFailureWithItsReason)
{
    deploy();
    prepare ({"1001", "1002"});
    script (GetParam().script);

    const auto outcome = runJob (2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_TRUE (outcome.errorText.contains (GetParam().expectedText)) << outcome.errorText;
    // A failed run must not leave its program behind either, even where the program did not end by
    // itself in good order.
    EXPECT_FALSE (anyProcessIn (folder.get()));
}

INSTANTIATE_TEST_SUITE_P (StandIn, FailingLocalRun,
                          testing::Values (FailingRun{"ScriptedFailure",
                                                      "fault=fail\nmessage=Optimization failed: no memory",
                                                      "Optimization failed: no memory"},
                                           FailingRun{"StoppedHalfway", "fault=halfway", "error code 3"},
                                           FailingRun{"Crash", "fault=crash", "ended unexpectedly"}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (LocalRoomOptimisation, AProgramThatWritesNothingIsAFailure)
{
    // Ends at once with exit code 0 and leaves no result at all.
    deployShell ("exit 0\n");
    // The list names 1001 but no 1001.txt appears. Exit code 0 alone is therefore no success, and
    // the error has to name the loudspeaker whose result is lacking.
    prepare ({"1001"});

    const auto outcome = runJob (1);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_TRUE (outcome.errorText.contains ("1001")) << outcome.errorText;
}

TEST_F (LocalRoomOptimisation, AnEmptyErrorReportIsStillAFailure)
{
    // The shell's `: >` creates a file of zero bytes. That the report exists decides the failure,
    // not its content, and the user must still get some text.
    deployShell (": > error.txt\nexit 0\n");
    prepare ({"1001"});

    const auto outcome = runJob (1);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_FALSE (outcome.errorText.isEmpty());
}

TEST_F (LocalRoomOptimisation, AMissingProgramIsAFailure)
{
    // `deploy()` is left out on purpose: the recordings are there but no program is.
    prepare ({"1001"});
    const auto outcome = runJob (1);
    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_TRUE (outcome.errorText.contains ("could not be started")) << outcome.errorText;
}

TEST_F (LocalRoomOptimisation, TheProgramGetsLoudspeakersThenPositions)
{
    // Without `prepare()` there is no list of recordings, so no result is expected and the run
    // succeeds although it was told of 6 loudspeakers. The script saves its first two arguments,
    // which pins their order.
    deployShell ("echo \"$1 $2\" > args.txt\nexit 0\n");
    const auto outcome = runJob (6, 3);
    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText; // an empty job
    EXPECT_EQ (folder["args.txt"].loadFileAsString().trim(), "6 3");
}

TEST_F (LocalRoomOptimisation, ACancelEndsAHangingProgramAndAppliesNothing)
{
    // The window's stop (seen by the worker) and a cancel from another thread (the window's
    // listener) end it alike.
    for (const bool fromAnotherThread : {false, true})
    {
        SCOPED_TRACE (fromAnotherThread ? "cancel()" : "the progress's stop");
        // The result of the first round would end the wait below at once, and the stop would come
        // before the new program had got anywhere.
        folder["1001.txt"].deleteFile();
        deploy();
        prepare ({"1001", "1002"});
        script ("fault=hang");
        LocalRoomOptimisationJob job (folder.get(), 2, 1);
        FlagProgress progress;

        // `run` blocks until the program ends, so it needs a thread of its own. The job and the
        // progress are captured by reference and must outlive it, hence the join in each round.
        std::thread worker ([&] { job.run (progress); });

        // The program runs in real time: wait (bounded) until it has written its first result.
        for (int i = 0; i < 2000 && !folder["1001.txt"].existsAsFile(); ++i)
            juce::Thread::sleep (5);
        // The wait gives up after 2000 sleeps of 5 ms, about 10 seconds. This is an EXPECT, not an
        // ASSERT: leaving here would destroy a thread that is still joinable, which terminates the
        // whole test program.
        EXPECT_TRUE (folder["1001.txt"].existsAsFile());

        if (fromAnotherThread)
            job.cancel();
        else
            progress.stop = true;

        // Returns only if the stop really ended the hanging program. The outcome is read after it,
        // when the worker no longer writes.
        worker.join();

        EXPECT_EQ (job.getOutcome().kind, RoomOptimisationOutcome::Kind::cancelled);
        EXPECT_FALSE (anyProcessIn (folder.get()));
        // `prepare()` appends, so the second round would otherwise find the lines of both rounds.
        folder["roomopt.txt"].deleteFile();
    }
}

TEST_F (LocalRoomOptimisation, APacedRunShowsTheLoudspeakerItWorksOn)
{
    deploy();
    prepare ({"1001", "1002"});
    script ("pace_ms=400");
    CalibrationDevices devices;
    // The number ties the device to the recording: 1001.wav belongs to the device shown as "Left".
    devices.add ("Q606A", 1001, "Left");
    devices.add ("Q606A", 1002, "Right");
    LocalRoomOptimisationJob job (folder.get(), 2, 1);
    FlagProgress progress;
    // Set after `run` has returned, so the polling stops with the job and not at its own limit of
    // 4000 rounds.
    std::atomic<bool> ended{false};

    std::thread worker (
        [&]
        {
            job.run (progress);
            ended = true;
        });

    // What the window's timer shows, read as often as the run lets it (bounded by the run).
    juce::StringArray seen;
    for (int i = 0; i < 4000 && !ended; ++i)
    {
        juce::String progressText;
        const auto readout =
            ResponseReaders::readRoomFitText (nullptr, progressText, true, {folder.get(), {}}, devices.list());
        // Keeps each different text once. Other texts may appear between the two that matter, so
        // the checks ask for their presence and not for an exact sequence.
        seen.addIfNotAlreadyThere (RoomOptimisationProgress::roomFitStatus (readout, progressText));
        juce::Thread::sleep (2);
    }
    worker.join();

    EXPECT_EQ (job.getOutcome().kind, RoomOptimisationOutcome::Kind::succeeded) << job.getOutcome().errorText;
    EXPECT_TRUE (seen.contains ("Optimizing Left (1/2)")) << seen.joinIntoString (" | ");
    EXPECT_TRUE (seen.contains ("Optimizing Right (2/2)")) << seen.joinIntoString (" | ");
}

//==============================================================================
TEST (RoomOptimisationFiles, TheMeasuredLoudspeakersAreTheJobsRecordings)
{
    TempFolder folder;
    // The uid is what stands before the "_" or the ".wav": 1002_1.wav gives 1002. Repeated lines
    // count once, lines without a recording are skipped, and the order of the file is kept.
    // 5000000001 does not fit in 32 bits, so a uid must not pass through an int.
    folder["roomopt.txt"].replaceWithText ("1001.wav\tQ606A\r\n1001.wav\tQ606A\r\n1002_1.wav\tQ606A\r\n"
                                           "garbage line\r\n\r\n5000000001_2.wav\tR601A\r\n");
    EXPECT_EQ (RoomOptimisationFiles::measuredUids (folder.get()), (juce::StringArray{"1001", "1002", "5000000001"}));

    folder["roomopt.txt"].deleteFile();
    EXPECT_TRUE (RoomOptimisationFiles::measuredUids (folder.get()).isEmpty());
}

TEST (RoomOptimisationFiles, OnlyAResultWithSpeakersIsACloudResult)
{
    TempFolder folder;
    const auto file = folder["toorv.json"];
    // What counts is a top-level object with a "speaker" entry, be it an array or a single object.
    // A status report, an array at the top and a text cut off midway are no results.
    const std::pair<const char*, bool> cases[] = {
        {R"({"f": [20, 40], "speaker": [{"uid": "1001"}]})", true},
        {R"({"speaker": {"uid": "1001"}})", true},
        {R"({"status": {"description": "Optimizing", "currentstate": "5"}})", false},
        {R"([{"speaker": []}])", false},
        {"not json", false},
        {"", false},
        {R"({"speaker": [)", false},
    };

    for (const auto& [text, holds] : cases)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (RoomOptimisationFiles::holdsCloudResult (file), holds) << text;
    }

    // A file that does not exist is a different case from the empty one in the table, with the
    // same answer.
    file.deleteFile();
    EXPECT_FALSE (RoomOptimisationFiles::holdsCloudResult (file));
}

//==============================================================================
TEST (RoomOptimisationProgress, TheServicesStateMovesTheBar)
{
    TempFolder folder;
    const auto file = folder["toorv.json"];
    // The progress is empty where the bar must stay where it is; that differs from a progress of
    // 0.
    struct Case
    {
        const char* text;
        const char* status;
        std::optional<double> progress;
    };
    // States 1 to 5 move the bar, written as text or as a number. Anything else keeps the
    // description but gives no progress: "35" must not be read as 3, nor 3.5 cut down to 3. Valid
    // JSON without a description shows an empty status, while text that cannot be parsed yet shows
    // "Initializing...".
    const Case cases[] = {
        {R"({"status": {"description": "Uploading", "currentstate": "1"}})", "Uploading", 0.43},
        {R"({"status": {"description": "Fitting", "currentstate": "2"}})", "Fitting", 0.46},
        {R"({"status": {"description": "Fitting", "currentstate": "3"}})", "Fitting", 0.50},
        {R"({"status": {"description": "Fitting", "currentstate": 4}})", "Fitting", 0.53},
        {R"({"status": {"description": "Done soon", "currentstate": "5"}})", "Done soon", 0.56},
        {R"({"status": {"description": "Odd", "currentstate": "6"}})", "Odd", std::nullopt},
        {R"({"status": {"description": "Odd", "currentstate": "x"}})", "Odd", std::nullopt},
        {R"({"status": {"description": "Odd", "currentstate": "35"}})", "Odd", std::nullopt},
        {R"({"status": {"description": "Odd", "currentstate": 3.5}})", "Odd", std::nullopt},
        {R"({"status": {"currentstate": "3"}})", "", 0.50},
        {R"({"speaker": []})", "", std::nullopt},
        {"{\"status\": {\"descr", "Initializing...", std::nullopt},
        {"", "Initializing...", std::nullopt},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto shown = RoomOptimisationProgress::readCloudProgress (file);
        EXPECT_EQ (shown.status, c.status) << c.text;
        EXPECT_EQ (shown.progress, c.progress) << c.text;
    }

    file.deleteFile();
    EXPECT_EQ (RoomOptimisationProgress::readCloudProgress (file).status, "Initializing...");
}

// The progress file is read once, whole: a FIFO at its place (no file the service copies) is never
// opened, so no writer waiting there is woken and the window does not wait for one.
TEST (RoomOptimisationProgress, AFifoInThePlaceOfTheProgressFileIsNotOpened)
{
    TempFolder folder;
    const auto file = folder["progress.json"];
    FifoWriter waiting (file);
    ASSERT_TRUE (waiting.wasMade());

    // The order matters: the read comes first, and then the writer is asked whether anyone opened
    // its FIFO.
    EXPECT_EQ (RoomOptimisationProgress::readCloudProgress (file).status, "Initializing...");
    EXPECT_FALSE (waiting.release()) << "the FIFO was opened";
}

TEST (RoomOptimisationProgress, NoRowsBeforeTheOptimiserWritesAndACutFileShowsItsWholeRows)
{
    TempFolder folder;
    CalibrationDevices devices;
    devices.add ("Q606A", 1001, "Left");
    juce::String progressText;
    auto readout = ResponseReaders::readRoomFitText (nullptr, progressText, true, {folder.get(), {}}, devices.list());
    EXPECT_EQ (RoomOptimisationProgress::roomFitStatus (readout, progressText),
               "Initializing optimization algorithm...");
    // With no roomfit.txt in the folder the readout holds no rows.
    EXPECT_FALSE (RoomOptimisationProgress::hasOptimiserRows (readout));

    // Written up to the middle of its third row.
    folder["roomfit.txt"].replaceWithText ("1001.gtd\r\n20\t1\t2\t3\r\n25\t1\t2\t3\r\n31.5\t1\t");
    // The third row lacks a column and its line end, so it is left out: the rows for 20 and 25
    // count, the one for 31.5 does not.
    readout = ResponseReaders::readRoomFitText (nullptr, progressText, true, {folder.get(), {}}, devices.list());
    EXPECT_EQ (RoomOptimisationProgress::roomFitStatus (readout, progressText), "Optimizing Left (1/1)");
    EXPECT_EQ (readout.rows.size(), 2u);

    // Only its name line so far.
    folder["roomfit.txt"].replaceWithText ("1001.gtd\r\n");
    // The name alone is not enough to show a loudspeaker; the status changes with the first whole
    // row.
    readout = ResponseReaders::readRoomFitText (nullptr, progressText, true, {folder.get(), {}}, devices.list());
    EXPECT_EQ (RoomOptimisationProgress::roomFitStatus (readout, progressText),
               "Initializing optimization algorithm...");
}
