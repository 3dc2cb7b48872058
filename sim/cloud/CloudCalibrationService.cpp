#include "sim/cloud/CloudCalibrationService.h"

#include "cloud/CloudCalibrationArchive.h"
#include "sim/cloud/CloudServer.h"
#include "sim/optimisers/LowOpt.h"
#include "sim/optimisers/RoomFit.h"
#include "sim/optimisers/RoomOpt.h"

#include <cstring>

namespace sim
{
namespace
{
constexpr int httpNotFound = 404;
constexpr const char* zipContent = "application/zip";

// An unknown or missing type gets roomFit(). References are handed out, not copies, because
// runOptimiser() tells the policies apart by address.
const CloudCalibrationPolicy& policyOf (const juce::String& calType)
{
    if (calType == CloudCalibrationPolicy::roomFit2().calType)
        return CloudCalibrationPolicy::roomFit2();
    if (calType == CloudCalibrationPolicy::bassWeld().calType)
        return CloudCalibrationPolicy::bassWeld();
    return CloudCalibrationPolicy::roomFit();
}

CloudCalibrationService::Answer text (const juce::String& body)
{
    CloudCalibrationService::Answer answer;
    answer.body = body.toStdString();
    return answer;
}

// The outcome of one run: the word for the client, and the contents of the two downloads. A failed
// run leaves resultZip empty, a good one errorText.
struct Computed
{
    juce::String word;
    std::string resultZip;
    std::string errorText;
};

/** The upload's entries written into the folder: "DSP_Cloud\<name>", plain names, the job file
    last, recordings that are RIFF files. A reason when the upload is not like that. */
juce::String unpackUpload (const std::string& upload, const CloudCalibrationPolicy& policy, const juce::File& folder,
                           juce::StringArray& names)
{
    // The stream does not copy the data (false), so the upload has to outlive it and the zip
    // reader.
    juce::MemoryInputStream in (upload.data(), upload.size(), false);
    juce::ZipFile zip (in);

    if (zip.getNumEntries() == 0)
        return "the upload holds no entries";

    const auto prefix = juce::String (CloudCalibrationArchive::uploadFolderName) + "\\";

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto path = zip.getEntry (i)->filename;
        const auto name = path.fromFirstOccurrenceOf (prefix, false, false);
        const bool last = i == zip.getNumEntries() - 1;

        // A separator, a colon or ".." could let getChildFile() below lead out of the folder, so
        // such names are refused. An entry without the prefix leaves name empty.
        if (!path.startsWith (prefix) || name.isEmpty() || name.containsAnyOf ("/\\:") || name == "..")
            return "entry " + path + " is not below " + prefix;

        // Comparing the two truths catches both mistakes: the job file before the end, and another
        // file at the end. Of three entries, a job file at index 1 gives false against true and is
        // refused.
        if (last != (name == policy.jobFile))
            return "the job file " + juce::String (policy.jobFile) + " is not the last entry";

        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;

        if (stream == nullptr)
            return "entry " + path + " cannot be read";

        stream->readIntoMemoryBlock (bytes);

        // The size is tested before memcmp(), which would otherwise read past an entry of fewer
        // than 4 bytes.
        if (!last &&
            (!name.endsWithIgnoreCase (".wav") || bytes.getSize() < 4 || std::memcmp (bytes.getData(), "RIFF", 4) != 0))
            return "entry " + path + " is not a recording";

        if (!folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
            return "entry " + path + " cannot be written";

        names.add (name);
    }

    return {};
}

std::string zipOfFiles (const juce::Array<juce::File>& files)
{
    juce::ZipFile::Builder builder;

    // Level 0 stores the files without compression, under their bare names with no folder.
    for (const auto& file : files)
        builder.addFile (file, 0, file.getFileName());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

int runOptimiser (const CloudCalibrationPolicy& policy, const juce::File& folder, const juce::String& param1,
                  const juce::String& param2)
{
    using namespace sim::optimisers;

    if (&policy == &CloudCalibrationPolicy::roomFit2())
        return runRoomFit (OptimiserRun ("roomfit", folder));

    if (&policy == &CloudCalibrationPolicy::bassWeld())
        return runLowOpt (OptimiserRun ("lowopt", folder));

    return runRoomOpt (OptimiserRun ("roomopt", folder), {param1, param2});
}

// Runs without the service's lock, so it works on its arguments alone and touches no member of the
// service.
Computed compute (const CloudCalibrationPolicy& policy, const std::string& upload, const juce::File& folder,
                  const juce::String& param1, const juce::String& param2)
{
    Computed computed;
    juce::StringArray uploaded;
    // Emptied first, or files left from an earlier run of the session would be taken for results
    // of this one.
    folder.deleteRecursively();
    folder.createDirectory();

    // An unusable upload ends here with its own word, before any optimiser starts; the reason
    // becomes the text of error.txt.
    if (const auto reason = unpackUpload (upload, policy, folder, uploaded); reason.isNotEmpty())
    {
        computed.word = "PreCalibrationFailed";
        computed.errorText = ("The measurement upload is not usable: " + reason).toStdString();
        return computed;
    }

    if (runOptimiser (policy, folder, param1, param2) != optimisers::OptimiserRun::exitDone)
    {
        // The optimiser's own error.txt supplies the text; if there is none, the text is empty.
        computed.word = policy.failedWord;
        computed.errorText = folder.getChildFile ("error.txt").loadFileAsString().toStdString();
        return computed;
    }

    juce::Array<juce::File> results;

    // A result is a file the upload did not bring, other than error.txt, whose name the archive
    // code accepts as a result.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (!uploaded.contains (file.getFileName()) && file.getFileName() != "error.txt" &&
            CloudCalibrationArchive::isResultName (file.getFileName()))
            results.add (file);

    // The folder search promises no order; sorting by name gives the zip the same entry order each
    // time.
    std::sort (results.begin(), results.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    computed.word = policy.doneWord;
    computed.resultZip = zipOfFiles (results);
    return computed;
}
} // namespace

// What the server remembers between the requests of one calibration. The upload is kept as the
// received zip and unpacked only by the run. runningPolls is the number of retrieve requests still
// to be told "running" after the run has ended.
struct CloudCalibrationService::Session
{
    juce::String id;
    const CloudCalibrationPolicy* policy = &CloudCalibrationPolicy::roomFit();
    juce::String param1, param2;
    std::string upload;
    juce::File folder;
    bool running = false;
    bool runEnded = false;
    int runningPolls = 0;
    Computed result;
};

CloudCalibrationService::CloudCalibrationService() : workRoot (juce::File::createTempFile ("orv-cloud-calibration"))
{
    workRoot.createDirectory();
}

CloudCalibrationService::~CloudCalibrationService()
{
    stop();
    workRoot.deleteRecursively();
}

void CloudCalibrationService::setServerState (ServerState s, int count)
{
    const std::lock_guard<std::mutex> guard (lock);
    state = s;
    requestCount = count;
}

void CloudCalibrationService::setTurnAfterPolls (int polls)
{
    const std::lock_guard<std::mutex> guard (lock);
    turnAfterPolls = polls;
}

void CloudCalibrationService::setSessionFormat (const juce::String& format)
{
    const std::lock_guard<std::mutex> guard (lock);
    sessionFormat = format;
}

// Replaces whatever was set for this script before. A positive count runs out in answer(), 0
// leaves the normal reply in force, and a negative count lasts.
void CloudCalibrationService::scriptReply (const juce::String& script, const std::string& body, int times)
{
    const std::lock_guard<std::mutex> guard (lock);
    scripted[script] = {false, false, body, times};
}

void CloudCalibrationService::hangUp (const juce::String& script, int times)
{
    const std::lock_guard<std::mutex> guard (lock);
    scripted[script] = {true, false, {}, times};
}

void CloudCalibrationService::fallSilent (const juce::String& script, int times)
{
    const std::lock_guard<std::mutex> guard (lock);
    scripted[script] = {true, true, {}, times};
}

// Holds the request without an answer until stop(). Each wait gives up the lock, so other requests
// go on being served.
CloudCalibrationService::Answer CloudCalibrationService::silenceUntilStopped (std::unique_lock<std::mutex>& guard)
{
    constexpr int lookEveryMs = 1000;

    while (waitUnlessStopped (guard, lookEveryMs))
    {
    }

    Answer answer;
    answer.hangUp = true;
    return answer;
}

void CloudCalibrationService::setRunScript (RunScript script)
{
    const std::lock_guard<std::mutex> guard (lock);
    runScript = std::move (script);
}

void CloudCalibrationService::stop()
{
    {
        // The flag is set under the lock so that a waiter cannot miss it between testing it and
        // going to sleep; all are woken, as several requests may be waiting.
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    stopped.notify_all();
}

juce::StringArray CloudCalibrationService::lastUploadEntries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return uploadEntries;
}

bool CloudCalibrationService::waitUnlessStopped (std::unique_lock<std::mutex>& guard, int ms)
{
    // wait_for() returns the flag's value, so the result is true when the time ran out and false
    // after a stop. The lock is held again on return in both cases.
    return !stopped.wait_for (guard, std::chrono::milliseconds (ms), [this] { return stopping; });
}

// Null for an unknown id. The session lives behind a unique_ptr, so the pointer stays valid when
// others are added to the map.
CloudCalibrationService::Session* CloudCalibrationService::sessionOf (const CloudRequestRecord& request)
{
    const auto found = sessions.find (request.field ("session_id"));
    return found != sessions.end() ? found->second.get() : nullptr;
}

CloudCalibrationService::Answer CloudCalibrationService::answer (const juce::String& script,
                                                                 const CloudRequestRecord& request)
{
    // A unique_lock, because the functions called from here let it go for a while and take it
    // back.
    std::unique_lock<std::mutex> guard (lock);
    auto found = scripted.find (script);

    if (found != scripted.end() && found->second.remaining != 0)
    {
        if (found->second.remaining > 0)
            --found->second.remaining;

        if (found->second.silent)
            return silenceUntilStopped (guard);

        Answer answer;
        answer.hangUp = found->second.hangUp;
        answer.body = found->second.body;
        return answer;
    }

    return normal (script, request, guard);
}

CloudCalibrationService::Answer CloudCalibrationService::normal (const juce::String& script,
                                                                 const CloudRequestRecord& request,
                                                                 std::unique_lock<std::mutex>& guard)
{
    if (script == "qserverstatus.php")
        return text (state == ServerState::free ? "FREE" : "BUSY");

    if (script == "qnumberofrequests.php")
        return text (state == ServerState::full ? juce::String ("FULL") : juce::String (requestCount));

    if (script == "DbUpsertMachineAndCloudSession.php")
    {
        auto session = std::make_unique<Session>();
        // With the format "sessionid:{n}" and nextSession at 7, the reply is "sessionid:7", the id
        // "7" and the folder "session-7". The counter has already moved on to 8, hence the - 1
        // below.
        const auto reply = sessionFormat.replace ("{n}", juce::String (nextSession++));
        session->id = reply.replace ("sessionid:", "");
        session->policy = &policyOf (request.field ("cal_type"));
        session->param1 = request.field ("param1");
        session->param2 = request.field ("param2");
        session->folder = workRoot.getChildFile ("session-" + juce::String (nextSession - 1));
        sessions[session->id] = std::move (session);
        return text (reply);
    }

    if (script == "qgetwaitingnumber.php")
        return text (juce::String (nextWaitingNumber++));

    if (script == "qisitmyturn.php")
    {
        // Polls are counted for each waiting number. With turnAfterPolls 3, the first two get
        // "NotYet" and the third "YES"; with 0 the turn does not come.
        const auto polls = ++pollsByNumber[request.field ("waiting_number")];
        return text (turnAfterPolls > 0 && polls >= turnAfterPolls ? "YES" : "NotYet");
    }

    if (script == "qplaceinlist.php")
        return text (juce::String (juce::jmax (1, turnAfterPolls - pollsByNumber[request.field ("waiting_number")])));

    if (script == "sessionstart.php")
        return text (sessionOf (request) != nullptr ? request.field ("session_id") : juce::String ("InvalidSession"));

    if (script == "createfolder.php")
        return text (sessionOf (request) != nullptr ? "1" : "0");

    // Looked up once for the scripts below; those after the upload get an empty reply when there
    // is no session.
    auto* session = sessionOf (request);

    if (script == "uploaduserdata.php")
    {
        const CloudFilePart* file = nullptr;

        // If several parts have the field "file", the last one is used.
        for (const auto& part : request.files)
            if (part.field == "file")
                file = &part;

        if (session == nullptr || file == nullptr)
            return text ("UploadRefused");

        // The contents are not judged here: a zip with wrong entries is still a "success" and
        // fails later, in the run.
        session->upload = file->bytes;
        juce::MemoryInputStream in (file->bytes.data(), file->bytes.size(), false);
        juce::ZipFile zip (in);
        uploadEntries.clear();

        for (int i = 0; i < zip.getNumEntries(); ++i)
            uploadEntries.add (zip.getEntry (i)->filename);

        return text ("success");
    }

    if (session == nullptr)
        return text ("");

    const auto& policy = *session->policy;

    if (script == policy.runScript)
        return runCalibration (*session, guard);

    if (script == policy.retrieveScript)
    {
        // Polls count down only after the run has ended. With runningPolls 2, the next two still
        // get the running word and the third gets the result's.
        if (!session->runEnded || session->runningPolls > 0)
        {
            session->runningPolls = juce::jmax (0, session->runningPolls - (session->runEnded ? 1 : 0));
            return text (policy.runningWord);
        }

        return text (session->result.word);
    }

    // The file is read afresh for each request, also while the optimiser is at work; a file not
    // yet written gives an empty text.
    if (script == policy.progressScript)
        return text (session->folder.getChildFile (policy.progressFile).loadFileAsString());

    if (script == policy.downloadScript)
    {
        const auto name = request.field ("file_to_download");
        const auto& bytes = name == "ToDownload.zip"
                                ? session->result.resultZip
                                : (name == "error.txt" ? session->result.errorText : std::string());
        Answer answer;

        // Empty contents count as a missing file, so error.txt is a 404 after a good run and the
        // zip after a failed one.
        if (bytes.empty())
        {
            answer.status = httpNotFound;
            answer.body = "not found";
            return answer;
        }

        answer.body = bytes;
        answer.contentType = zipContent;
        return answer;
    }

    return text (""); // the reports: status, duration, keep-alive, waiting number given back, session end
}

CloudCalibrationService::Answer CloudCalibrationService::runCalibration (Session& session,
                                                                         std::unique_lock<std::mutex>& guard)
{
    // Taken and cleared before the run, so a script applies to one run and the next is a normal
    // one.
    const auto script = runScript;
    runScript = {};
    session.running = true;
    session.runEnded = false;

    // Nothing is computed in this case and runEnded stays false, so retrieve requests go on
    // getting the running word.
    if (script.holdOpen)
        return silenceUntilStopped (guard);
    // Copied while the lock is held: once it is released, another request may replace the
    // session's upload during the computation.
    const auto policy = session.policy;
    const auto upload = session.upload;
    const auto folder = session.folder;
    const auto param1 = session.param1;
    const auto param2 = session.param2;

    guard.unlock();
    auto computed = compute (*policy, upload, folder, param1, param2);
    guard.lock();

    session.result = std::move (computed);
    session.running = false;
    session.runEnded = true;
    session.runningPolls = script.runningPolls;

    // The result is stored before this wait, which releases the lock, so a retrieve request can
    // see the end of the run before this reply goes out. A stop cuts the delay short.
    if (script.delayMs > 0)
        waitUnlessStopped (guard, script.delayMs);

    Answer answer;
    answer.hangUp = script.hangUp;
    // endWord changes this reply only; retrieve requests still get the word of the computed
    // result.
    answer.body = (script.endWord.isNotEmpty() ? script.endWord : session.result.word).toStdString();
    return answer;
}
} // namespace sim
