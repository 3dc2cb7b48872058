// The woofer-system optimisation's cloud route against the loopback service.
#include "calibration/WooferSystemOptimisationEnd.h"
#include "devices/results/RoomFit2Result.h"

#include "support/DecidedEnd.h"
#include "support/ScriptedPrompts.h"
#include "support/WooferSystemOptimisationTesting.h"

#include "CloudCalibrationFixture.h"

namespace
{
using Result = WooferSystemOptimisation::Result;
using ServerState = sim::CloudCalibrationService::ServerState;

// Drives a woofer-system optimisation over its cloud route against a loopback service, from the
// server check to the end step that applies the results. A fixture test prepares the job folder,
// may script how the service or target behaves, and then runs the job and inspects what was sent,
// shown and written. The job, target, progress recorder and prompts are fixture members, so they
// can still be examined after the run and handed to DecidedEnd::finish. Tests that cancel build
// the job themselves instead of calling run(), which returns only when the job has ended.
class WooferSystemCloudOptimisation : public CloudCalibrationFixture
{
protected:
    WooferSystemCloudOptimisation()
    {
        // The lambda puts off context() until the target asks for it; this constructor runs before
        // the test body has called prepareJob.
        target->context = [this] { return context(); };
    }

    // Runs on the calling thread with one fixed woofer and main pair. The job stays in its member
    // so that callers can read its failure reason or finish it.
    Result run (int measurementCount, int modeIndex)
    {
        WooferSystemOptimisation::Settings settings{
            WooferSystemOptimisation::Route::cloud, measurementCount, modeIndex, folder.get(), {{wooferUid, mainUid}}};
        job = std::make_unique<WooferSystemOptimisation> (settings, target, &sleeper);
        job->run (jobProgress);
        return job->getResult();
    }

    // Shared with the job, so the test can read the recorded calls afterwards. The initialiser
    // runs before the constructor body, which already dereferences the pointer.
    std::shared_ptr<RecordingWooferSystemTarget> target = std::make_shared<RecordingWooferSystemTarget>();
    std::unique_ptr<WooferSystemOptimisation> job;
    RecordingJobProgress jobProgress;
    ScriptedPrompts prompts;
};

TEST_F (WooferSystemCloudOptimisation, TheServiceCalibratesWithTheCountAndModeAndTheResultsAreApplied)
{
    prepareJob (CloudCalibrationPolicy::bassWeld());

    ASSERT_EQ (run (2, 2), Result::succeeded) << job->getFailureReason();

    const auto upserts = requestsOf ("DbUpsertMachineAndCloudSession.php");
    // Fatal on a mismatch, because the lines below index the first entry.
    ASSERT_EQ (upserts.size(), 1u);
    EXPECT_EQ (upserts[0].field ("param1"), "2");
    // The mode goes out one above its index: run (2, 2) sends count 2 as "2" and mode index 2 as
    // "3".
    EXPECT_EQ (upserts[0].field ("param2"), "3");
    EXPECT_EQ (upserts[0].field ("cal_type"), CloudCalibrationPolicy::bassWeld().calType);

    const auto values = jobProgress.getValues();
    // The search compares doubles exactly, so each mark must be reported as this very value; other
    // values may lie between them.
    for (const auto mark : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0})
        EXPECT_NE (std::find (values.begin(), values.end(), mark), values.end()) << mark;
    EXPECT_DOUBLE_EQ (values.back(), 1.0);

    const auto jobStatuses = jobProgress.getStatuses();
    for (const auto* status : {"Initializing tasks...", "Uploading measurement data to Korvan Cloud...",
                               "BassWeld is running in the Korvan Cloud...",
                               "Downloading calibration data from Korvan Cloud...", "Extracting files..."})
        EXPECT_TRUE (jobStatuses.contains (status)) << status;

    for (const auto& name : {juce::String (wooferUid) + "_WS.txt", juce::String (mainUid) + "_Main.txt"})
    {
        // Existing is not enough: each file must also parse with the result reader.
        juce::FileInputStream stream (folder[name]);
        EXPECT_TRUE (RoomFit2Result::read (stream).isReadable) << name;
    }

    target->setupPath = folder["studio.tyr"].getFullPathName();
    prompts.answer (true);
    EXPECT_TRUE (DecidedEnd::finish (*job, false, prompts).isApplied());
    // The whole list is compared, so order counts and an extra call fails. A failed service run
    // leaves just the first entry.
    EXPECT_EQ (target->getCalls(), juce::StringArray ({"checkCloudServer", "readBassWeldResults", "copyRoomFitFiles"}));
    // This state is reached through the class and not the job, so a leftover would outlive this
    // test's job.
    EXPECT_TRUE (CloudBassWeld::current.isEmpty());
}

TEST_F (WooferSystemCloudOptimisation, ABusyServerShowsThePlaceInTheQueueBeforeTheUpload)
{
    prepareJob (CloudCalibrationPolicy::bassWeld());
    server.calibration().setServerState (ServerState::busy, 2);
    // The turn has to come for the same run to go on to the upload lines compared below.
    server.calibration().setTurnAfterPolls (2);

    ASSERT_EQ (run (2, 0), Result::succeeded) << job->getFailureReason();

    const auto jobStatuses = jobProgress.getStatuses();
    const auto queued = jobStatuses.indexOf ("Cloud server is busy, please wait...");
    ASSERT_GE (queued, 0) << jobStatuses.joinIntoString (" | ");
    EXPECT_EQ (jobStatuses[queued + 1], "Your place in queue: 1");
    const auto preparing = jobStatuses.indexOf ("Getting ready for upload...");
    // A missing "Getting ready" line gives -1 and fails here, since queued is at least 0.
    EXPECT_LT (queued, preparing);
    EXPECT_LT (preparing, jobStatuses.indexOf ("Uploading measurement data to Korvan Cloud..."));
}

TEST (WooferSystemCloudStages, EveryStageHasItsStatusLine)
{
    using Stage = CloudCalibrationSequence::Stage;
    // The list is written by hand, so a new stage is covered only once it is added here.
    for (const auto stage :
         {Stage::initialising, Stage::queued, Stage::preparingUpload, Stage::uploading, Stage::running,
          Stage::retrieving, Stage::retrievalRunning, Stage::retrievalNoReply, Stage::downloading, Stage::extracting})
        EXPECT_TRUE (WooferSystemOptimisation::cloudStageText (stage).isNotEmpty()) << static_cast<int> (stage);

    EXPECT_EQ (WooferSystemOptimisation::cloudStageText (Stage::retrieving),
               "Retrieving calibration data from the Cloud")
        << "the first poll's line has no dots";
}

TEST_F (WooferSystemCloudOptimisation, AServerThatDoesNotAnswerIsAFailureWithoutARequest)
{
    prepareJob (CloudCalibrationPolicy::bassWeld());
    target->serverAnswers = false;

    ASSERT_EQ (run (2, 0), Result::failed);
    EXPECT_TRUE (job->getFailureReason().contains ("does not answer"));
    EXPECT_TRUE (scripts().isEmpty());
}

TEST_F (WooferSystemCloudOptimisation, AFailedServiceRunShowsTheServicesErrorAndImportsNothing)
{
    prepareJob (CloudCalibrationPolicy::bassWeld());
    server.calibration().setRunScript ({"BassweldFailed", 0, false, 0});

    ASSERT_EQ (run (2, 0), Result::failed);
    // A missing error.txt loads as an empty string, so without this check two empty texts would
    // pass the comparison below.
    EXPECT_FALSE (job->getFailureReason().isEmpty());
    EXPECT_EQ (job->getFailureReason(), folder["error.txt"].loadFileAsString().trim());

    const auto outcome = DecidedEnd::finish (*job, false, prompts);
    EXPECT_EQ (outcome.kind, WooferSystemOptimisationEnd::Outcome::Kind::failed);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud calibration failed");
    EXPECT_EQ (target->getCalls(), juce::StringArray ("checkCloudServer"));
}

/** Runs the job on a thread of its own, as the progress window's job does. */
class JobThread final : public juce::Thread
{
public:
    // Keeps references only: the job and the progress must outlive the thread.
    JobThread (WooferSystemOptimisation& j, CalibrationJobProgress& p) : juce::Thread ("job"), job (j), progress (p) {}
    void run() override { job.run (progress); }

private:
    WooferSystemOptimisation& job;
    CalibrationJobProgress& progress;
};

TEST_F (WooferSystemCloudOptimisation, TheWindowsStopSignalEndsTheServiceRunAndReportsTheCancel)
{
    realClient = true; // its requests watch the cancel flag while they wait for the answer
    prepareJob (CloudCalibrationPolicy::bassWeld());
    server.calibration().setRunScript ({"", 30000, false, 0});
    // Built here because run() would block this thread, which has to send the cancel while the job
    // is working.
    WooferSystemOptimisation::Settings settings{
        WooferSystemOptimisation::Route::cloud, 2, 0, folder.get(), {{wooferUid, mainUid}}};
    job = std::make_unique<WooferSystemOptimisation> (settings, target, &sleeper);

    JobThread thread (*job, jobProgress);
    thread.startThread();

    // A bound for a broken run, not a measure.
    for (int i = 0; i < 2000 && !jobProgress.getStatuses().contains ("BassWeld is running in the Korvan Cloud..."); ++i)
        juce::Thread::sleep (5);

    // Sent after the running status was seen, or after 2000 waits of 5 ms, about ten seconds. The
    // cast makes the call through the base class.
    static_cast<CalibrationJob&> (*job).cancel(); // what the window tells its job when it is asked to stop
    // The job's thread must have ended before the result is read and before the thread object is
    // destroyed.
    ASSERT_TRUE (thread.waitForThreadToExit (20000));

    EXPECT_EQ (job->getResult(), Result::cancelled);
    EXPECT_TRUE (statusWords().contains ("CalCanceled")) << statusWords().joinIntoString (",");
    EXPECT_TRUE (CloudBassWeld::current.isEmpty());
    EXPECT_FALSE (folder[juce::String (wooferUid) + "_WS.txt"].exists());
}

TEST_F (WooferSystemCloudOptimisation, ACancelBeforeTheRunEndsItWithoutARequest)
{
    prepareJob (CloudCalibrationPolicy::bassWeld());
    WooferSystemOptimisation::Settings settings{
        WooferSystemOptimisation::Route::cloud, 2, 0, folder.get(), {{wooferUid, mainUid}}};
    job = std::make_unique<WooferSystemOptimisation> (settings, target, &sleeper);
    // Called before run(), so run() must honour an earlier cancel and not reset it at its start.
    job->cancel();
    job->run (jobProgress);

    EXPECT_EQ (job->getResult(), Result::cancelled);
    EXPECT_TRUE (scripts().isEmpty());
}
} // namespace
