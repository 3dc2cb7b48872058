// The cloud routes of the room optimisation on the loopback service.
#include "calibration/RoomOptimisationJobs.h"
#include "calibration/RoomOptimisationProgress.h"

#include "cloud/CloudCalibrationFixture.h"
#include "support/ImmediateJobProgress.h"

namespace
{
using ServerState = sim::CloudCalibrationService::ServerState;

// Each test scripts the loopback service, runs one job through runJob() and then looks at four
// things: the outcome, the status texts, the requests the service received and the files in the
// folder. The slot is checked too, and is expected to be empty after success, failure and
// cancellation alike.
class CloudRoomOptimisation : public CloudCalibrationFixture
{
protected:
    // Runs the job synchronously on the calling thread, so everything it did can be checked on
    // return. The client factory captures the policy by reference, which holds because the job is
    // destroyed before this returns.
    RoomOptimisationOutcome runJob (const CloudCalibrationPolicy& policy, bool cancelFirst = false, int count = 1,
                                    int positions = 1)
    {
        prepareJob (policy);
        CloudRoomOptimisationJob job (
            slotOf (policy), [this, &policy] { return makeClient (policy); }, count, positions, folder.get(),
            &RoomOptimisationProgress::cloudStageText, &sleeper);

        // Cancelling before run() makes the point of cancellation the same every time, with no
        // second thread to race against.
        if (cancelFirst)
            job.cancel();

        ImmediateJobProgress jobProgress;
        job.run (jobProgress);
        shown = jobProgress.statuses;
        return job.getOutcome();
    }

    // Statuses of the latest runJob() call, in the order shown; each call replaces them.
    const CloudCalibrationPolicy& version2 = CloudCalibrationPolicy::roomFit2();
    juce::StringArray shown;
};
} // namespace

TEST_F (CloudRoomOptimisation, ASecondVersionRunNamesEachStageAndSucceeds)
{
    const auto outcome = runJob (version2, false, 4, 2);

    ASSERT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    EXPECT_TRUE (RoomOptimisationFiles::holdsCloudResult (folder["toorv.json"]));
    // The whole list is compared, so an extra, missing or reordered status fails the test as well
    // as a wrong text.
    EXPECT_EQ (shown, (juce::StringArray{"Initializing tasks...", "Getting ready for upload...",
                                         "Uploading measurement data to the Korvan Cloud...",
                                         "RoomFit is running in the Korvan Cloud...",
                                         "Downloading calibration data from Korvan Cloud...", "Extracting files..."}));
    // The counts go to the service as the session's parameters, loudspeakers first.
    const auto starts = requestsOf ("sessionstart.php");
    // Stops the test here if there was no session request, since the next lines index the first
    // one.
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_EQ (starts[0].field ("param1"), "4");
    EXPECT_EQ (starts[0].field ("param2"), "2");
    EXPECT_TRUE (slotOf (version2).isEmpty());
}

TEST_F (CloudRoomOptimisation, TheFirstVersionRunsTheSameRoad)
{
    const auto outcome = runJob (CloudCalibrationPolicy::roomFit());
    ASSERT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    EXPECT_TRUE (folder[juce::String (monitorUid) + ".txt"].existsAsFile());
}

TEST_F (CloudRoomOptimisation, ABusyServerShowsThePlaceInTheQueue)
{
    // The service starts out busy and gives the job its turn after two polls, so the run passes
    // through the queue and still succeeds.
    server.calibration().setServerState (ServerState::busy, 2);
    server.calibration().setTurnAfterPolls (2);

    const auto outcome = runJob (version2);

    ASSERT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    const auto queued = shown.indexOf ("Cloud server is busy, please wait...");
    // A missing text gives -1, and the next line would then compare the first status instead. The
    // list is printed to show what came up.
    ASSERT_GE (queued, 0) << shown.joinIntoString (" | ");
    EXPECT_EQ (shown[queued + 1], "Your place in queue: 1");
    // Also fails if the upload text is absent, because its index would then be -1.
    EXPECT_LT (queued, shown.indexOf ("Getting ready for upload..."));
}

TEST_F (CloudRoomOptimisation, ThePlaceInTheQueueIsShownInTheUsersLanguage)
{
    // The place is a number after the text: the text alone is looked up.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\ncountries: xx\n\"Your place in queue: \" = \"Platz in der Warteschlange: \"", false));
    server.calibration().setServerState (ServerState::busy, 2);
    server.calibration().setTurnAfterPolls (2);

    const auto outcome = runJob (version2);
    // Restored before the first assertion: a failing ASSERT leaves the test at once and would hand
    // the test language on to later tests. The call also deletes the mappings installed above,
    // which JUCE owns.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    ASSERT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    EXPECT_TRUE (shown.contains ("Platz in der Warteschlange: 1")) << shown.joinIntoString (" | ");
}

TEST_F (CloudRoomOptimisation, ABrokenRunIsRetrievedRoundByRound)
{
    // The run breaks off and its result becomes available only after two retrieval rounds have
    // come back without it, so the third request succeeds.
    server.calibration().setRunScript ({"", 0, true, 2});

    const auto outcome = runJob (version2);

    ASSERT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::succeeded) << outcome.errorText;
    EXPECT_EQ (requestsOf (version2.retrieveScript).size(), 3u);
    // The text alternates between a form without dots and one with them, one pair for each round
    // without a result. The third round shows only the first form before the download begins.
    const juce::StringArray rounds{
        "Retrieving calibration data from the Cloud", "Retrieving calibration data from the Cloud...",
        "Retrieving calibration data from the Cloud", "Retrieving calibration data from the Cloud...",
        "Retrieving calibration data from the Cloud", "Downloading calibration data from Korvan Cloud..."};
    const auto first = shown.indexOf (rounds[0]);
    ASSERT_GE (first, 0) << shown.joinIntoString (" | ");
    for (int i = 0; i < rounds.size(); ++i)
        EXPECT_EQ (shown[first + i], rounds[i]) << i;
    // A round without a result costs two pauses of 5000 ms, so two such rounds give four. The
    // third adds none.
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{5000, 5000, 5000, 5000}));
}

TEST_F (CloudRoomOptimisation, AServiceThatStopsAnsweringIsNamedAndTheRetrievalEndsAtTheRunTimeOut)
{
    server.calibration().setRunScript ({"", 0, true, 0});
    // The service drops the connection on the retrieval requests for the whole run, so the job can
    // only end by its own time limit.
    server.calibration().hangUp (version2.retrieveScript, -1);

    const auto outcome = runJob (version2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_EQ (outcome.errorText, CloudCalibrationSequence::retrievalTimeoutMessage);
    // Each round takes two poll pauses. With pauses of 5000 ms a round lasts 10000 ms, so a limit
    // of 60000 ms, for example, would allow 6 requests. The dropped connections still count as
    // requests.
    const auto rounds = static_cast<size_t> (version2.runTimeoutMs / (2 * CloudCalibrationSequence::pollPauseMs));
    EXPECT_EQ (requestsOf (version2.retrieveScript).size(), rounds);
    EXPECT_TRUE (shown.contains ("Cannot connect to the cloud!"));
    EXPECT_TRUE (requestsOf (version2.downloadScript).empty());
    EXPECT_TRUE (slotOf (version2).isEmpty());
}

TEST_F (CloudRoomOptimisation, AResultWithOnlyAStatusIsNoResult)
{
    // The archive unpacks and its JSON is well formed, with a status that reads as done, but it
    // holds no calibration data. Such a file must not pass for a result.
    server.calibration().scriptReply (
        version2.downloadScript,
        zipOf ({{"toorv.json", R"({"status": {"description": "Done", "currentstate": "5"}})"}}));

    const auto outcome = runJob (version2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_TRUE (outcome.errorText.isEmpty()) << outcome.errorText; // shown as missing data
}

TEST_F (CloudRoomOptimisation, AnArchiveWithoutTheResultFileIsAFailure)
{
    // Here the expected file is missing from the archive altogether. Unlike a result with only a
    // status, this failure carries an error text, and no result file may be left in the folder.
    server.calibration().scriptReply (version2.downloadScript, zipOf ({{"1001.txt", "x"}}));

    const auto outcome = runJob (version2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_FALSE (outcome.errorText.isEmpty());
    EXPECT_FALSE (folder["toorv.json"].exists());
}

TEST_F (CloudRoomOptimisation, AFailedCalibrationBringsTheServicesReport)
{
    // After the policy's failure word, the download script delivers a plain text report instead of
    // an archive. The job passes it on as the error text with the line ending trimmed.
    server.calibration().setRunScript ({version2.failedWord, 0, false, 0});
    server.calibration().scriptReply (version2.downloadScript, "Too much noise\r\n");

    const auto outcome = runJob (version2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_EQ (outcome.errorText, "Too much noise");
}

TEST_F (CloudRoomOptimisation, ACancelledRunReportsItAndAppliesNothing)
{
    const auto outcome = runJob (version2, true);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::cancelled);
    // The session is still told about the cancellation, but no measurement data is uploaded.
    EXPECT_TRUE (requestsOf ("uploaduserdata.php").empty());
    EXPECT_TRUE (statusWords().contains ("CalCanceled"));
    EXPECT_TRUE (slotOf (version2).isEmpty());
}

TEST_F (CloudRoomOptimisation, StaleFilesOfAnEarlierRunAreGoneBeforeItStarts)
{
    // Leftovers are planted under the names a run itself uses. The scripted status word then makes
    // the new run fail without a result, so any old text that turned up could only come from these
    // files.
    folder["error.txt"].replaceWithText ("old failure");
    folder["toorv.json"].replaceWithText (R"({"status": {"description": "old", "currentstate": "5"}})");
    server.calibration().setRunScript ({"RoomfitMaybe", 0, false, 0});

    const auto outcome = runJob (version2);

    EXPECT_EQ (outcome.kind, RoomOptimisationOutcome::Kind::failed);
    EXPECT_FALSE (outcome.errorText.contains ("old failure")) << outcome.errorText;
    // A missing file loads as an empty string, so this holds whether the old result was deleted or
    // overwritten.
    EXPECT_FALSE (folder["toorv.json"].loadFileAsString().contains ("old"));
}
