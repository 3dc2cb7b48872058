/*
 * Runs the three cloud calibration clients, each described by its policy, through the whole
 * calibration against a simulated service. The failure table breaks one step at a time for each
 * client and checks the status word, "error.txt", the last result and the clean-up. The run tests
 * take a client index and check the order of scripts, the form fields, the queue, polling, timers
 * and identity. The last two run the sequence on a worker thread and cancel it from the test
 * thread. The job must be prepared before a run starts, and a row's damage is done between the
 * two.
 */
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "devices/results/RoomFit2Result.h"

#include "CloudCalibrationFixture.h"

#include <thread>

namespace
{
using Policy = CloudCalibrationPolicy;
using ServerState = sim::CloudCalibrationService::ServerState;

// Both test suites name a client by its index here, so the order must match their values 0, 1 and
// 2. The entries point to the objects the functions return, since the tests tell policies apart by
// address.
const Policy* const policies[] = {&Policy::roomFit(), &Policy::roomFit2(), &Policy::bassWeld()};

// Becomes part of a GoogleTest name, so the type may hold only letters, digits and underscores and
// must differ between the policies.
std::string policyName (int index)
{
    return policies[index]->calType;
}

using Text = std::function<juce::String (const Policy&)>;

// For rows where the three clients agree. The text is captured by value because the argument is
// often a temporary.
Text same (const juce::String& text)
{
    return [text] (const Policy&) { return text; };
}

/** First client, then the two later ones. */
Text firstOrLater (const juce::String& first, const juce::String& later)
{
    // Compared by address and not by content, so a copied policy would be taken for a later
    // client.
    return [first, later] (const Policy& p) { return &p == &Policy::roomFit() ? first : later; };
}

// These messages must stay above the table. Objects of one source file are constructed in order,
// and the table copies the messages while it is built, so placed below it they would be copied
// before they exist.
const juce::String pingFailed = "Could not communicate with the cloud server!";
const juce::String serverFull =
    "Currently Cloud server is full of requests, please try to calibrate a few minutes later!";
const juce::String statusUnreadable =
    "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!";
const juce::String upsertFailed = "An error occurred during database upsert in the Cloud.";
const juce::String waitingNumberFailed =
    "An error occurred while getting waiting number from the Cloud, please try to calibrate again!";
const juce::String queueTimedOut =
    "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!";
const juce::String dataMissing = "Part of measurement data is missing. Please measure the TYR system again!";
const juce::String downloadFailed = "Failed to download calibration data from the Cloud.";
const juce::String extractFailed = "An error occurred while extracting calibration data to your computer.";

struct FailureRow
{
    // Used as the test name and also compared in the test body, where "QueueNeverMoves" marks the
    // one row that ends in a queue time-out. Rename it in both places.
    const char* name;
    // Runs after the job is prepared and before the sequence starts, so it can delete prepared
    // files as well as change the server, the account or the machine.
    std::function<void (CloudCalibrationFixture&, const Policy&)> setUp;
    Text word;   // the status word reported for the failure ("" when the row checks none)
    // The text as stored, which can differ from what the service sent: "Quota\x1b exceeded\r\n" is
    // expected as "Quota exceeded\n", without the control character and the carriage return.
    Text error;  // "error.txt" afterwards, exactly
    // Also decides whether the run counts as a success: only "ExtractOK" does.
    Text result; // the result of the last step
};

// The rows follow the order of the steps, from the ping to the unpacking of the result. Many
// replies are nearly right, such as "free" in lower case or a session id with a line end, to show
// that the replies are matched exactly.
const FailureRow failureRows[] = {
    {"PingFails", [] (auto& f, auto&) { f.server.scriptReply (sim::CloudEndpoint::ping, 200, "nope"); }, same (""),
     same (pingFailed), same (pingFailed)},
    {"ServerFull", [] (auto& f, auto&) { f.server.calibration().setServerState (ServerState::full); }, same (""),
     same (serverFull), same (serverFull)},
    {"ServerStateLowerCase", [] (auto& f, auto&) { f.server.calibration().scriptReply ("qserverstatus.php", "free"); },
     same (""), same (statusUnreadable), same (statusUnreadable)},
    {"ServerStateTenMegabytes",
     [] (auto& f, auto&) { f.server.calibration().scriptReply ("qserverstatus.php", std::string (10000000, 'x')); },
     same (""), same (statusUnreadable), same (statusUnreadable)},
    {"NoUserId", [] (auto& f, auto&) { f.account.userId = ""; }, same (""),
     same ("Username or user ID is empty. Please restart ORV and try to calibrate again!"),
     same ("Username or user ID is empty. Please restart ORV and try to calibrate again!")},
    {"OnlyZeroMacAddresses",
     [] (auto& f, auto&) { f.platform.setMachine ({"000000000000"}, PlatformInfo::OsKind::other, "Linux"); }, same (""),
     same ("User mac address could not be detected."), same ("User mac address could not be detected.")},
    {"UpsertWithoutSession",
     [] (auto& f, auto&) { f.server.calibration().scriptReply ("DbUpsertMachineAndCloudSession.php", "welcome"); },
     same (""), same (upsertFailed), same (upsertFailed)},
    {"SessionIdWithLineEnd",
     [] (auto& f, auto&)
     { f.server.calibration().scriptReply ("DbUpsertMachineAndCloudSession.php", "sessionid:7\n"); },
     same (""), same (upsertFailed), same (upsertFailed)},
    {"WaitingNumberWithLetter",
     [] (auto& f, auto&)
     {
         // A waiting number is asked for only when the server is busy, so without this state the
         // scripted reply would not be reached. "12a" must fail although it begins with digits:
         // the whole reply has to be a number.
         f.server.calibration().setServerState (ServerState::busy, 3);
         f.server.calibration().scriptReply ("qgetwaitingnumber.php", "12a");
     },
     firstOrLater ("", "WaitingFailed"), same (waitingNumberFailed), same (waitingNumberFailed)},
    {"EmptyWaitingNumber",
     [] (auto& f, auto&)
     {
         f.server.calibration().setServerState (ServerState::busy, 3);
         f.server.calibration().scriptReply ("qgetwaitingnumber.php", "");
     },
     firstOrLater ("", "WaitingFailed"), same (waitingNumberFailed), same (waitingNumberFailed)},
    {"QueueNeverMoves",
     [] (auto& f, auto&)
     {
         f.server.calibration().setServerState (ServerState::busy, 3);
         // Zero means that the turn never comes, so the client gives up at its policy's limit. The
         // last result is then empty, although the message is in "error.txt".
         f.server.calibration().setTurnAfterPolls (0);
     },
     [] (const Policy& p) { return juce::String (p.queueTimeoutWord); }, same (queueTimedOut), same ("")},
    {"SessionStartAnswersAnotherId",
     [] (auto& f, auto&) { f.server.calibration().scriptReply ("sessionstart.php", "2"); }, same (""),
     same ("Invalid session ID found in the Cloud. Please try to calibrate again!"),
     same ("Invalid session ID found in the Cloud. Please try to calibrate again!")},
    {"FolderReplyWithLineEnd", [] (auto& f, auto&) { f.server.calibration().scriptReply ("createfolder.php", "1\n"); },
     same ("FolderCreated"),
     same ("Could not create working folder for user in the Cloud. Please try to calibrate again!"),
     same ("Could not create working folder for user in the Cloud. Please try to calibrate again!")},
    {"FolderWithoutReply", [] (auto& f, auto&) { f.server.calibration().hangUp ("createfolder.php"); },
     same ("CreatingFolderFailed"),
     same ("Could not create working folder for user in the Cloud. Please try to calibrate again!"),
     same ("Could not create working folder for user in the Cloud. Please try to calibrate again!")},
    {"JobFileMissing", [] (auto& f, const Policy& p) { f.folder[p.jobFile].deleteFile(); },
     [] (const Policy& p) { return juce::String (p.jobMissingWord); }, same (dataMissing), same (dataMissing)},
    {"RecordingsMissing",
     [] (auto& f, auto&)
     {
         // Removes the recordings and leaves the job file, which gives "WavMissing". The rows
         // around it remove the job file alone or every file. The three cases have words of their
         // own but share one message.
         for (const auto& file : f.folder.get().findChildFiles (juce::File::findFiles, false, "*.wav"))
             file.deleteFile();
     },
     same ("WavMissing"), same (dataMissing), same (dataMissing)},
    {"EverythingMissing",
     [] (auto& f, auto&)
     {
         for (const auto& file : f.folder.get().findChildFiles (juce::File::findFiles, false))
             file.deleteFile();
     },
     same ("AllMeasDataMissing"), same (dataMissing), same (dataMissing)},
    {"UploadRefused",
     [] (auto& f, auto&) { f.server.calibration().scriptReply ("uploaduserdata.php", "Quota\x1b exceeded\r\n"); },
     same ("UploadFailed"), same ("Quota exceeded\n"), same ("Quota exceeded\n")},
    {"UploadWithoutReply", [] (auto& f, auto&) { f.server.calibration().hangUp ("uploaduserdata.php"); },
     same ("UploadFailed"),
     same ("An exception occurred while uploading data to the cloud. Please check your Internet connection and "
           "try to calibrate again!"),
     same ("An exception occurred while uploading data to the cloud. Please check your Internet connection and "
           "try to calibrate again!")},
    {"RunAnswersAnUnknownWord",
     [] (auto& f, auto&) {
         // The unknown word comes back unchanged as the last result, while the status word and the
         // message are the policy's own for a run without a usable value.
         f.server.calibration().setRunScript ({"RoomfitMaybe", 0, false, 0});
     },
     [] (const Policy& p) { return juce::String (p.noValueWord); },
     [] (const Policy& p) { return juce::String (p.noValueMessage); }, same ("RoomfitMaybe")},
    {"RunWithoutReplyThenAnUnknownPoll",
     [] (auto& f, const Policy& p)
     {
         f.server.calibration().hangUp (p.runScript);
         // The first client has no script to poll with, so for it the broken run is the end and
         // its exception word is reported. The later ones go on to poll, get "Gone" and treat it
         // like any unknown word.
         if (juce::String (p.retrieveScript).isNotEmpty())
             f.server.calibration().scriptReply (p.retrieveScript, "Gone");
     },
     [] (const Policy& p) { return juce::String (&p == &Policy::roomFit() ? p.exceptionWord : p.noValueWord); },
     [] (const Policy& p)
     {
         return &p == &Policy::roomFit() ? juce::String ("Exception occurred calling RunRoomfit function!")
                                         : juce::String (p.noValueMessage);
     },
     firstOrLater ("", "Gone")},
    {"ResultArchiveEmpty", [] (auto& f, const Policy& p) { f.server.calibration().scriptReply (p.downloadScript, ""); },
     same ("DownloadFailed"), same (downloadFailed), same (downloadFailed)},
    {"ResultArchiveNotAZip",
     [] (auto& f, const Policy& p)
     { f.server.calibration().scriptReply (p.downloadScript, std::string ("PK\x03\x04", 4) + "broken"); },
     same ("DownloadFailed"), same (downloadFailed), same (downloadFailed)},
    {"DownloadWithoutReply", [] (auto& f, const Policy& p) { f.server.calibration().hangUp (p.downloadScript); },
     same ("DownloadFailed"), [] (const Policy& p) { return juce::String (p.downloadNoReplyMessage); },
     [] (const Policy& p) { return juce::String (p.downloadNoReplyMessage); }},
    {"ServiceReportsAFailure",
     [] (auto& f, const Policy& p)
     {
         // After a failed run the download brings a plain text with the reason instead of an
         // archive. That text becomes the error message, with its line end reduced to "\n".
         f.server.calibration().setRunScript ({p.failedWord, 0, false, 0});
         f.server.calibration().scriptReply (p.downloadScript, "Too much noise\r\n");
     },
     firstOrLater ("Downloaded", ""), same ("Too much noise\n"), firstOrLater ("ErrorTXTExists", "ErrorTXTDownloaded")},
    {"ResultLeavesTheFolder",
     [] (auto& f, const Policy& p)
     {
         // The second entry would be written outside the job folder. The good entry beside it does
         // not help: the whole archive is refused.
         f.server.calibration().scriptReply (
             p.downloadScript, CloudCalibrationFixture::zipOf ({{"toorv.json", "{}"}, {"../x.txt", "x"}}));
     },
     same ("UnzippingFailed"), same (extractFailed), same (extractFailed)},
    {"ResultNamedLikeAnOptimiser",
     [] (auto& f, const Policy& p)
     {
         // This entry stays inside the folder and is refused for its name.
         f.server.calibration().scriptReply (
             p.downloadScript, CloudCalibrationFixture::zipOf ({{"toorv.json", "{}"}, {"lowopt.exe", "x"}}));
     },
     same ("UnzippingFailed"), same (extractFailed), same (extractFailed)},
    {"ResultWithoutProgressFile",
     [] (auto& f, const Policy& p) {
         // The second client reads its results from "toorv.json" and fails without it. The other
         // two finish with "ExtractOK" and leave no error text, which makes this the one row that
         // can end in success.
         f.server.calibration().scriptReply (p.downloadScript, CloudCalibrationFixture::zipOf ({{"1001.txt", "x"}}));
     },
     firstOrLater ("Completed", ""),
     [] (const Policy& p) { return &p == &Policy::roomFit2() ? extractFailed : juce::String(); },
     [] (const Policy& p) { return &p == &Policy::roomFit2() ? extractFailed : juce::String ("ExtractOK"); }},
};
} // namespace

// The parameter is a row paired with a client index. WithParamInterface adds just GetParam(),
// since the fixture is already a test class.
class CloudCalibrationFailures : public CloudCalibrationFixture,
                                 public testing::WithParamInterface<std::tuple<FailureRow, int>>
{
};

TEST_P (CloudCalibrationFailures, LeaveTheirWordMessageAndNoClient)
{
    const auto& [row, index] = GetParam();
    const auto& policy = *policies[index];
    prepareJob (policy);
    // Must follow prepareJob(): the rows for missing data delete files that it has put in the
    // folder.
    row.setUp (*this, policy);

    const auto outcome = runSequence (policy);

    EXPECT_EQ (outcome.lastResult, row.result (policy));
    // A file that does not exist reads as empty text, so a row expecting no error passes without
    // one.
    EXPECT_EQ (folder["error.txt"].loadFileAsString(), row.error (policy));
    EXPECT_EQ (outcome.errorText, outcome.succeeded ? juce::String() : row.error (policy));
    EXPECT_EQ (outcome.succeeded, row.result (policy) == "ExtractOK");
    EXPECT_FALSE (outcome.cancelled);

    // An empty word means that the row makes no claim about the words, not that none were
    // reported.
    if (row.word (policy).isNotEmpty())
    {
        EXPECT_TRUE (statusWords().contains (row.word (policy))) << statusWords().joinIntoString (",");
    }

    // Only a queue time-out leaves the session to the service; every other end ends it.
    const auto destroyed = requestsOf ("sessiondestroy.php").size();
    // This holds even for "PingFails", which ends before the service has given out a session id.
    EXPECT_EQ (destroyed, outcome.queueTimedOut ? 0u : 1u);
    EXPECT_EQ (outcome.queueTimedOut, juce::String (row.name) == "QueueNeverMoves");
    EXPECT_TRUE (slotOf (policy).isEmpty());

    if (!outcome.succeeded)
    {
        EXPECT_FALSE (statusWords().contains ("Completed"));
        // Progress may have stopped at any step before the end, or not have begun, but a failed
        // run must not report 1.0.
        EXPECT_TRUE (progress.empty() || progress.back() < 1.0);
    }
}

// Pairs every row with each of the three clients. A name is the row's name, an underscore and the
// client's type, so a failing test shows both.
INSTANTIATE_TEST_SUITE_P (Table, CloudCalibrationFailures,
                          testing::Combine (testing::ValuesIn (failureRows), testing::Values (0, 1, 2)),
                          [] (const auto& paramInfo) {
                              return std::string (std::get<0> (paramInfo.param).name) + "_" +
                                     policyName (std::get<1> (paramInfo.param));
                          });

//==============================================================================
class CloudCalibrationRun : public CloudCalibrationFixture, public testing::WithParamInterface<int>
{
public:
    const Policy& policy() const { return *policies[GetParam()]; }

    /** The scripts without the timers' requests, which depend on how long the run takes. */
    juce::StringArray stepScripts() const
    {
        // removeString() takes out every occurrence, so it does not matter how often a timer fired
        // during the run.
        auto names = scripts();
        names.removeString ("keepalive_sess.php");
        names.removeString (policy().progressScript);
        return names;
    }

    // Reads the files back with the program's own result readers, so a file that is present but
    // unreadable fails too. An ASSERT in here leaves only this function; the calling test goes on.
    void expectComputedResults()
    {
        if (&policy() == &Policy::roomFit())
        {
            juce::FileInputStream stream (folder[juce::String (monitorUid) + ".txt"]);
            const auto result = CalibrationTextResult::read (stream);
            EXPECT_TRUE (result.isReadable);
            // A missing model becomes empty text and fails the comparison, where reading an empty
            // optional directly would not be valid.
            EXPECT_EQ (result.model.value_or (""), "Q606A");
            EXPECT_TRUE (folder[juce::String (monitorUid) + ".tt"].existsAsFile());
        }
        else if (&policy() == &Policy::roomFit2())
        {
            juce::var reply;
            juce::FileInputStream stream (folder["toorv.json"]);
            ASSERT_TRUE (ResultJson::parse (stream, reply).wasOk());
            const auto* speakers = reply["speaker"].getArray();
            // getArray() gives null when "speaker" is missing or no array. This check and the next
            // one guard the access to the first element below.
            ASSERT_NE (speakers, nullptr);
            ASSERT_EQ (speakers->size(), 1);
            EXPECT_TRUE (RoomFitResult::read (speakers->getReference (0)).isReadable);
        }
        else
        {
            juce::FileInputStream stream (folder[juce::String (wooferUid) + "_WS.txt"]);
            const auto result = RoomFit2Result::read (stream);
            EXPECT_TRUE (result.isReadable);
            EXPECT_GE (result.crossoverHz, 150);
            EXPECT_TRUE (folder[juce::String (mainUid) + "_Main.txt"].existsAsFile());
        }
    }
};

TEST_P (CloudCalibrationRun, AFreeServerCalibratesInOrderAndLeavesTheComputedResults)
{
    prepareJob (policy());
    const auto outcome = runSequence (policy());

    ASSERT_TRUE (outcome.succeeded) << outcome.lastResult << " / " << outcome.errorText;
    // The doubles are compared exactly, so the steps must be reported as these values and not as
    // computed ones: 3 * 0.2 is slightly more than 0.6.
    EXPECT_EQ (progress, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_FALSE (folder["error.txt"].exists());
    expectComputedResults();

    // The six status updates match the six words checked below: two before the upload, two before
    // the run and two after the download. The session id has to come from the upsert before the
    // session can start, and the session is ended last, after "Completed".
    const juce::StringArray expected{"ping.php",
                                     "qserverstatus.php",
                                     "qnumberofrequests.php",
                                     "DbUpsertMachineAndCloudSession.php",
                                     "sessionstart.php",
                                     "createfolder.php",
                                     "DbUpdateStatus.php",
                                     "DbUpdateStatus.php",
                                     "uploaduserdata.php",
                                     "DbUpdateStatus.php",
                                     "DbUpdateStatus.php",
                                     policy().runScript,
                                     policy().durationScript,
                                     policy().downloadScript,
                                     "DbUpdateStatus.php",
                                     "DbUpdateStatus.php",
                                     "sessiondestroy.php"};
    EXPECT_EQ (stepScripts(), expected);
    EXPECT_EQ (statusWords(), (juce::StringArray{"FolderCreated", "DataZipped", "Uploaded", "Calibrating...",
                                                 "Downloaded", "Completed"}));

    // The forms' fields in order, with their values.
    const auto upsert = requestsOf ("DbUpsertMachineAndCloudSession.php").at (0);
    // The names are compared with the request table and the values with fixed texts, so a change
    // to the table alone cannot hide a wrong value.
    EXPECT_EQ (fieldNames (upsert),
               CloudCalibrationRequests::entryFor (policy(), CloudCalibrationRequest::upsert).fields);
    EXPECT_EQ (upsert.method, "POST");
    EXPECT_EQ (upsert.field ("user_id"), "17");
    EXPECT_EQ (upsert.field ("mac_address"), "02AB03CD04EF");
    // Empty for the machine the fixture sets up. Windows sends "pc" and macOS sends "mac", as the
    // test of the stored address shows.
    EXPECT_EQ (upsert.field ("computer"), "");
    EXPECT_EQ (upsert.field ("location"), "Testland");
    EXPECT_EQ (upsert.field ("cal_type"), policy().calType);
    EXPECT_EQ (upsert.field ("orv_version"), "4.2.2");
    EXPECT_EQ (upsert.field ("cloud_version"), "1.2");

    const auto start = requestsOf ("sessionstart.php").at (0);
    EXPECT_EQ (fieldNames (start),
               CloudCalibrationRequests::entryFor (policy(), CloudCalibrationRequest::sessionStart).fields);
    // The number the upsert answered with, taken from the text after "sessionid:".
    EXPECT_EQ (start.field ("session_id"), "1");
    EXPECT_EQ (start.field ("login_status"), "loggedin");
    EXPECT_EQ (start.field ("user_name"), "Ann Example");

    if (&policy() == &Policy::roomFit2())
    {
        EXPECT_EQ (upsert.field ("os_name"), "Linux");
        EXPECT_EQ (upsert.field ("send_velda"), "no");
    }

    // The upload: one file part, stored entries below "DSP_Cloud\", the job file last.
    const auto upload = requestsOf ("uploaduserdata.php").at (0);
    ASSERT_EQ (upload.files.size(), 1u);
    EXPECT_EQ (upload.files[0].fileName, "ToUpload.zip");
    EXPECT_EQ (upload.field ("session_id"), "1");
    const auto entries = server.calibration().lastUploadEntries();
    ASSERT_FALSE (entries.isEmpty());
    EXPECT_EQ (entries[entries.size() - 1], "DSP_Cloud\\" + juce::String (policy().jobFile));
    EXPECT_TRUE (entries[0].startsWith ("DSP_Cloud\\") && entries[0].endsWith (".wav"));

    EXPECT_EQ (macSetting, "02AB03CD04EF"); // detected once, then kept
    EXPECT_TRUE (slotOf (policy()).isEmpty());
}

TEST_P (CloudCalibrationRun, ABusyServerQueuesUntilItsTurn)
{
    realClient = true; // the program's own HTTP client, end to end
    prepareJob (policy());
    // Busy, but with a turn that comes at the first check.
    server.calibration().setServerState (ServerState::busy, 2);

    const auto outcome = runSequence (policy());

    ASSERT_TRUE (outcome.succeeded) << outcome.lastResult << " / " << outcome.errorText;
    EXPECT_EQ (requestsOf ("qisitmyturn.php").size(), 1u);
    EXPECT_TRUE (sleeper.getPauses().empty()); // the first check comes at once
    const auto given = requestsOf ("qdeletewaitingnumber.php");
    ASSERT_EQ (given.size(), 1u);
    EXPECT_EQ (fieldNames (given[0]), (juce::StringArray{"waiting_number", "session_id", "waiting_time"}));
    EXPECT_EQ (given[0].field ("waiting_number"), "1");
    // The time sent is five seconds more than the pauses taken. The turn came without a pause, so
    // it is 5; a client that waits to its limit sends that limit plus 5.
    EXPECT_EQ (given[0].field ("waiting_time"), "5");

    const auto names = stepScripts();
    EXPECT_LT (names.indexOf ("qgetwaitingnumber.php"), names.indexOf ("qisitmyturn.php"));
    // The waiting number is handed back once the session has started, and before the work in the
    // session begins.
    EXPECT_LT (names.indexOf ("sessionstart.php"), names.indexOf ("qdeletewaitingnumber.php"));
    EXPECT_LT (names.indexOf ("qdeletewaitingnumber.php"), names.indexOf ("createfolder.php"));
    EXPECT_EQ (statusWords().contains ("Waiting"), policy().reportsWaitingWords);
}

TEST_P (CloudCalibrationRun, AQueueThatNeverMovesGivesUpAtItsLimit)
{
    prepareJob (policy());
    server.calibration().setServerState (ServerState::busy, 2);
    server.calibration().setTurnAfterPolls (0);

    const auto outcome = runSequence (policy());

    // Each round checks the turn, asks for the place and pauses for five seconds. A limit of 600
    // s, for example, would give 120 rounds and a reported waiting time of 605.
    const auto polls = static_cast<size_t> (policy().queueLimitSeconds / 5);
    EXPECT_TRUE (outcome.queueTimedOut);
    EXPECT_EQ (requestsOf ("qisitmyturn.php").size(), polls);
    EXPECT_EQ (requestsOf ("qplaceinlist.php").size(), polls);
    // The fixture's sleeper records the pauses. The parentheses matter: they make a vector of that
    // many entries of 5000, where braces would list two values.
    EXPECT_EQ (sleeper.getPauses(), std::vector<int> (polls, 5000));
    const auto given = requestsOf ("qdeletewaitingnumber.php");
    ASSERT_EQ (given.size(), 1u);
    EXPECT_EQ (given[0].field ("waiting_time"), juce::String (policy().queueLimitSeconds + 5));
    // Giving up happens before the session start, so no session is started, and none is ended
    // either.
    EXPECT_TRUE (requestsOf ("sessionstart.php").empty());
    EXPECT_TRUE (requestsOf ("sessiondestroy.php").empty());
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[0], "Your place in queue: 1");
}

TEST_P (CloudCalibrationRun, SessionIdKeepsItsBlank)
{
    prepareJob (policy());
    // The reply is then "sessionid: 1". Everything after the colon is the id, blank included, and
    // it must be sent back that way: trimmed, it would be a different id.
    server.calibration().setSessionFormat ("sessionid: {n}");

    const auto outcome = runSequence (policy());

    EXPECT_TRUE (outcome.succeeded) << outcome.errorText;
    EXPECT_EQ (requestsOf ("sessionstart.php").at (0).field ("session_id"), " 1");
    EXPECT_EQ (requestsOf ("sessiondestroy.php").at (0).field ("session_id"), " 1");
}

TEST_P (CloudCalibrationRun, ABrokenRunIsPolledUntilItsResult)
{
    if (!policy().exceptionStartsPolls)
        GTEST_SKIP() << "the first client does not poll";

    prepareJob (policy());
    // The run breaks off and its result is ready after two more polls, so the third request is the
    // one that brings it.
    server.calibration().setRunScript ({"", 0, true, 2});

    const auto outcome = runSequence (policy());

    ASSERT_TRUE (outcome.succeeded) << outcome.lastResult << " / " << outcome.errorText;
    EXPECT_EQ (requestsOf (policy().retrieveScript).size(), 3u);
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{5000, 5000, 5000, 5000}));
    // The exception is reported on the way, but it leaves no error file once a poll has brought
    // the result.
    EXPECT_TRUE (statusWords().contains (policy().exceptionWord));
    EXPECT_FALSE (folder["error.txt"].exists());
    expectComputedResults();
}

TEST_P (CloudCalibrationRun, ProgressFileIsTheLastReplyExactlyAndGoesToTheOwnersReader)
{
    auto client = makeClient (policy());
    // Set by hand because no upsert runs here. The timer callbacks are called directly too, so the
    // test does not depend on when a timer fires.
    client->sessionId = "1";
    // A long reply followed by a short one shows that the file is replaced: written over in place,
    // it would keep the rest of the 5000 letters.
    server.calibration().scriptReply (policy().progressScript, std::string (5000, 'L'));
    client->timerCallback (CloudCalibrationClient::progressTimer);
    server.calibration().scriptReply (policy().progressScript, "short");
    client->timerCallback (CloudCalibrationClient::progressTimer);

    EXPECT_EQ (folder[policy().progressFile].loadFileAsString(), "short");
    // Two callbacks make two notifications in total, and the lines below check that they all went
    // to the one reader this client uses.
    EXPECT_EQ (owner.updates + owner.cloudReads + owner.localReads, 2);
    EXPECT_EQ (owner.updates, &policy() == &Policy::roomFit() ? 2 : 0);
    EXPECT_EQ (owner.cloudReads, &policy() == &Policy::roomFit2() ? 2 : 0);
    EXPECT_EQ (owner.localReads, &policy() == &Policy::bassWeld() ? 2 : 0);

    client->timerCallback (CloudCalibrationClient::keepAliveTimer);
    ASSERT_EQ (requestsOf ("keepalive_sess.php").size(), 1u);
    EXPECT_EQ (requestsOf ("keepalive_sess.php")[0].field ("session_id"), "1");

    // No reply: the last progress stays.
    server.calibration().hangUp (policy().progressScript);
    client->timerCallback (CloudCalibrationClient::progressTimer);
    EXPECT_EQ (folder[policy().progressFile].loadFileAsString(), "short");
}

TEST_P (CloudCalibrationRun, TheKeepAliveRunsFromTheSessionStartUntilTheStop)
{
    prepareJob (policy());
    auto client = makeClient (policy());
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    // InitTasks() obtains the session id but does not start the session, so there is nothing to
    // keep alive yet.
    EXPECT_FALSE (client->isTimerRunning (CloudCalibrationClient::keepAliveTimer));
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    EXPECT_TRUE (client->isTimerRunning (CloudCalibrationClient::keepAliveTimer));
    // The progress timer belongs to the run itself; the cancel test below finds it running there.
    EXPECT_FALSE (client->isTimerRunning (CloudCalibrationClient::progressTimer));

    client->stopCloudCalibration();
    EXPECT_FALSE (client->isTimerRunning (CloudCalibrationClient::keepAliveTimer));
    EXPECT_EQ (requestsOf ("sessiondestroy.php").size(), 1u);
}

TEST_P (CloudCalibrationRun, AStoredMacAddressIsUsedAndABadOneReplaced)
{
    prepareJob (policy());
    // The machine offers only a zero address, which is not accepted, so the request can succeed
    // only with the stored one.
    platform.setMachine ({"000000000000"}, PlatformInfo::OsKind::windows, "Windows 10");
    macSetting = "a1b2c3d4e5f6";
    auto client = makeClient (policy());
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    // A valid stored address is sent as it is, in lower case. Just a detected one is written in
    // upper case.
    EXPECT_EQ (requestsOf ("DbUpsertMachineAndCloudSession.php").at (0).field ("mac_address"), "a1b2c3d4e5f6");
    EXPECT_EQ (requestsOf ("DbUpsertMachineAndCloudSession.php").at (0).field ("computer"), "pc");

    // The zero address is skipped and the first usable one taken, although another follows it.
    platform.setMachine ({"000000000000", "0a0b0c0d0e0f", "111111111111"}, PlatformInfo::OsKind::macOS, "Mac OSX");
    macSetting = "not a mac";
    auto second = makeClient (policy());
    ASSERT_EQ (second->InitTasks(), "InitTasksOK");
    // The log still holds the first client's request, so the second client's is at index 1.
    EXPECT_EQ (requestsOf ("DbUpsertMachineAndCloudSession.php").at (1).field ("mac_address"), "0A0B0C0D0E0F");
    EXPECT_EQ (requestsOf ("DbUpsertMachineAndCloudSession.php").at (1).field ("computer"), "mac");
    EXPECT_EQ (macSetting, "0A0B0C0D0E0F");
}

TEST_P (CloudCalibrationRun, AnEmptyIdentityIsRefreshedOnce)
{
    prepareJob (policy());
    account.userName = "";
    auto client = makeClient (policy());
    // The refresh brings no name here, so the client gives up after one attempt instead of asking
    // again.
    EXPECT_NE (client->InitTasks(), "InitTasksOK");
    EXPECT_EQ (refreshes, 1);

    account.userName = "Ann";
    auto second = makeClient (policy());
    EXPECT_EQ (second->InitTasks(), "InitTasksOK");
    // Still the one refresh from the first client.
    EXPECT_EQ (refreshes, 1); // a full identity is not refreshed
}

INSTANTIATE_TEST_SUITE_P (Clients, CloudCalibrationRun, testing::Values (0, 1, 2),
                          [] (const auto& paramInfo) { return policyName (paramInfo.param); });

//==============================================================================
namespace
{
/** The real client, except that the run request of the script blocks until its cancel flag is set,
    as a run that takes long does. */
class BlockingRunHttp final : public HttpClient
{
public:
    // Keeps a reference to the real client, which must therefore outlive this object.
    BlockingRunHttp (HttpClient& realClient, juce::String script) : real (realClient), runScript (std::move (script)) {}

    HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                   const HttpOptions& options) override
    {
        // The slash makes the whole file name count, so a script whose name merely ends the same
        // way is passed on to the real client.
        if (!address.endsWith ("/" + runScript))
            return real.get (address, parameters, timeoutMs, options);

        // Set before the wait begins, so the test knows that the run is under way when it cancels.
        runStarted = true;
        while (!options.cancel.requested())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Reached only after the cancel, with an empty reply in place of an answer.
        return {};
    }

    HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                        const HttpOptions& options) override
    {
        return real.postForm (address, parameters, timeoutMs, options);
    }

    HttpReply postMultipart (const juce::String& address, const std::vector<HttpParameter>& fields,
                             const std::vector<HttpFilePart>& files, int timeoutMs, const HttpOptions& options) override
    {
        return real.postMultipart (address, fields, files, timeoutMs, options);
    }

    HttpDownload download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                           const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                           const HttpOptions& options) override
    {
        return real.download (address, parameters, target, maxBytes, timeoutMs, options);
    }

    // Written on the worker's thread and polled on the test's.
    std::atomic<bool> runStarted{false};

private:
    HttpClient& real;
    juce::String runScript;
};

/** Waits until the flag is set; a failure, to be expected where the test waits, when it is not
    within a bound for a broken run (the flag is set within milliseconds over loopback). The test
    goes on to cancel and join its worker either way. */
[[nodiscard]] ::testing::AssertionResult waitFor (const std::atomic<bool>& flag)
{
    // The steady clock is not moved by changes to the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (!flag.load())
    {
        // The flag is looked at again after each sleep and before the time, so one set during the
        // last sleep still counts.
        if (std::chrono::steady_clock::now() > giveUp)
            return ::testing::AssertionFailure() << "not set within 30 s";

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return ::testing::AssertionSuccess();
}
} // namespace

TEST_P (CloudCalibrationRun, ACancelInTheQueueReportsWaitingCanceled)
{
    prepareJob (policy());
    server.calibration().setServerState (ServerState::busy, 2);
    // The turn never comes, so the sequence stays in the queue until it is cancelled.
    server.calibration().setTurnAfterPolls (0);
    std::atomic<bool> queued{false};
    // The first text reported is the place in the queue, so this flag shows that the client has
    // begun to wait. It is atomic because the callback runs on the worker.
    CloudCalibrationSequence sequence (slotOf (policy()), {nullptr, [&] (const juce::String&) { queued = true; }});
    // Written by the worker and read only after the join, so it needs no lock.
    CloudCalibrationSequence::Outcome outcome;

    // The real waits of 5 s: only the cancel ends them.
    std::thread worker ([&] { outcome = sequence.run (makeClient (policy())); });
    EXPECT_TRUE (waitFor (queued));
    sequence.cancel();
    worker.join();

    EXPECT_TRUE (outcome.cancelled);
    EXPECT_FALSE (outcome.succeeded);
    // A cancel is not a time-out. That is why the session is ended below, which a time-out leaves
    // to the service, although it was never started.
    EXPECT_FALSE (outcome.queueTimedOut);
    EXPECT_EQ (statusWords()[statusWords().size() - 1], "WaitingCanceled");
    EXPECT_EQ (requestsOf ("sessiondestroy.php").size(), 1u);
    EXPECT_TRUE (requestsOf ("sessionstart.php").empty());
    EXPECT_TRUE (slotOf (policy()).isEmpty());
}

TEST_P (CloudCalibrationRun, ACancelInTheRunReportsCalCanceledAndNothingElse)
{
    prepareJob (policy());
    // Must outlive the client, which is given its address through the context. The client is built
    // by hand here to use that changed context.
    BlockingRunHttp blocking (fastHttp, policy().runScript);
    auto c = context();
    c.http = &blocking;
    std::unique_ptr<CloudCalibrationClient> client;
    if (&policy() == &Policy::roomFit())
        client = std::make_unique<CloudRoomfit> (c, &owner);
    else if (&policy() == &Policy::roomFit2())
        client = std::make_unique<CloudRoomFit2> (c, &owner);
    else
        client = std::make_unique<CloudBassWeld> (c, &owner);
    client->param1 = client->param2 = "1";

    CloudCalibrationSequence sequence (slotOf (policy()), {});
    CloudCalibrationSequence::Outcome outcome;
    // The client moves into the sequence, so from here on the test can reach it only through its
    // slot.
    std::thread worker ([&] { outcome = sequence.run (std::move (client)); });
    EXPECT_TRUE (waitFor (blocking.runStarted));
    EXPECT_FALSE (slotOf (policy()).isEmpty());
    CloudClientSlot* slot = &slotOf (policy());
    // The run request is blocked at this point, so the client is still in its slot with the
    // progress timer going.
    slot->withClient ([] (CloudCalibrationClient& running)
                      { EXPECT_TRUE (running.isTimerRunning (CloudCalibrationClient::progressTimer)); });
    sequence.cancel();
    worker.join();

    EXPECT_TRUE (outcome.cancelled);
    EXPECT_FALSE (outcome.succeeded);
    const auto words = statusWords();
    EXPECT_EQ (words[words.size() - 1], "CalCanceled");
    // The cancelled request ends with an empty reply, much as a broken run does. The client must
    // tell the two apart, or it would report an exception and, for the later clients, begin to
    // poll.
    EXPECT_FALSE (words.contains (policy().exceptionWord));
    // Nothing may be fetched after the cancel; only the session is still ended.
    EXPECT_TRUE (requestsOf (policy().downloadScript).empty());
    EXPECT_EQ (requestsOf ("sessiondestroy.php").size(), 1u);
    EXPECT_TRUE (slotOf (policy()).isEmpty());
}
