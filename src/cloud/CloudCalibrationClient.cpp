#include "cloud/CloudCalibrationClient.h"

#include "cloud/CloudCalibrationArchive.h"
#include "cloud/CloudCalibrationWords.h"
#include "cloud/ServiceProbes.h"
#include "platform/BoundedFileRead.h"

namespace
{
using Request = CloudCalibrationRequest;
namespace Words = CloudCalibrationWords;

constexpr int queueStepSeconds = 5;
constexpr int macDigits = 12;
constexpr juce::int64 largestResultArchive = 512LL * 1024 * 1024;
constexpr juce::int64 largestTextFile = HttpClient::maxReplyBytes;

constexpr const char* pingFailed = "Could not communicate with the cloud server!";
constexpr const char* serverFullMessage =
    "Currently Cloud server is full of requests, please try to calibrate a few minutes later!";
constexpr const char* statusUnreadable =
    "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!";
constexpr const char* identityMissing = "Username or user ID is empty. Please restart ORV and try to calibrate again!";
constexpr const char* macMissing = "User mac address could not be detected.";
constexpr const char* upsertFailed = "An error occurred during database upsert in the Cloud.";
constexpr const char* waitingNumberFailed =
    "An error occurred while getting waiting number from the Cloud, please try to calibrate again!";
constexpr const char* queueTimedOut =
    "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!";
constexpr const char* invalidSession = "Invalid session ID found in the Cloud. Please try to calibrate again!";
constexpr const char* folderFailed =
    "Could not create working folder for user in the Cloud. Please try to calibrate again!";
constexpr const char* zipFailed = "Failed to copy/compress measurement data.";
constexpr const char* dataMissing = "Part of measurement data is missing. Please measure the TYR system again!";
constexpr const char* uploadException = "An exception occurred while uploading data to the cloud. Please check "
                                        "your Internet connection and try to calibrate again!";
constexpr const char* runException = "Exception occurred calling RunRoomfit function!";
constexpr const char* downloadFailed = "Failed to download calibration data from the Cloud.";
constexpr const char* errorReportFailed = "Failed to download error.txt from the Cloud.";
constexpr const char* extractFailed = "An error occurred while extracting calibration data to your computer.";

/** Whether the downloaded archive, read as the bounded reader opens it, holds any entry. */
bool holdsEntries (const juce::File& archive)
{
    BoundedFileRead::Outcome opened{};
    return juce::ZipFile (BoundedFileRead::openFile (archive, largestResultArchive, opened).release(), true)
               .getNumEntries() > 0;
}

bool isMacAddress (const juce::String& text)
{
    return text.length() == macDigits && text.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

CloudCalibrationClient::CloudCalibrationClient (const CloudCalibrationPolicy& p, CloudCalibrationContext c,
                                                CloudCalibrationOwner* o)
    : calType (p.calType), calibrationFolder (c.calibrationFolder),
      uploadZip (calibrationFolder.getChildFile ("ToUpload.zip")),
      downloadZip (calibrationFolder.getChildFile (resultArchiveName)),
      jobFile (calibrationFolder.getChildFile (p.jobFile)), errorFile (calibrationFolder.getChildFile (errorFileName)),
      progressFile (calibrationFolder.getChildFile (p.progressFile)), policy (p), context (std::move (c)), owner (o),
      timers ([this] (int id) { timerCallback (id); })
{
    jassert (context.http != nullptr);
}

CloudCalibrationClient::~CloudCalibrationClient()
{
    timers.stopAll();
}

// --- requests --------------------------------------------------------------------------------

HttpOptions CloudCalibrationClient::stepOptions() const
{
    return HttpOptions::cancelledBy (JobStop (cancelled));
}

HttpOptions CloudCalibrationClient::tickOptions() const
{
    return HttpOptions::cancelledBy (timers.stopping());
}

std::optional<juce::String> CloudCalibrationClient::send (Request request, const juce::StringArray& values)
{
    return send (request, values, stepOptions());
}

void CloudCalibrationClient::sendClosingReport (Request request, const juce::StringArray& values)
{
    // Not a step: it goes out after a cancel that refuses the steps' requests, and then in short.
    const auto entry = CloudCalibrationRequests::entryFor (policy, request);
    send (request, values, {}, isCancelled() ? juce::jmin (entry.timeoutMs, closingTimeoutMs) : entry.timeoutMs);
}

std::optional<juce::String> CloudCalibrationClient::send (Request request, const juce::StringArray& values,
                                                          const HttpOptions& options, int timeoutMs)
{
    const auto entry = CloudCalibrationRequests::entryFor (policy, request);
    const auto address = context.calibrationRoot + entry.script;
    const int timeout = timeoutMs > 0 ? timeoutMs : entry.timeoutMs;
    std::vector<HttpParameter> parameters;

    for (int i = 0; i < entry.fields.size(); ++i)
        parameters.push_back ({entry.fields[i], values[i]});

    HttpReply reply;

    switch (entry.method)
    {
    case CloudRequestMethod::get:
        reply = context.http->get (address, parameters, timeout, options);
        break;
    case CloudRequestMethod::postForm:
        reply = context.http->postForm (address, parameters, timeout, options);
        break;
    case CloudRequestMethod::postMultipart:
        reply = context.http->postMultipart (
            address, parameters,
            {{CloudCalibrationRequests::uploadField, CloudCalibrationRequests::uploadFileName,
              CloudCalibrationRequests::uploadType, uploadZip}},
            timeout, options);
        break;
    }

    if (!reply.opened)
    {
        if (entry.logged)
            HttpClient::logFailure (address);
        return std::nullopt;
    }

    return reply.body;
}

juce::String CloudCalibrationClient::fieldValue (const juce::String& field) const
{
    if (field == "user_id")
        return identity.userId;
    if (field == "mac_address")
        return macAddress;
    if (field == "computer")
        return computerType;
    if (field == "orv_version")
        return context.programVersion;
    if (field == "cloud_version")
        return context.cloudVersion;
    if (field == "location")
        return location;
    if (field == "param1")
        return param1;
    if (field == "param2")
        return param2;
    if (field == "cal_type")
        return calType;
    if (field == "send_velda")
        return sendVelda;
    if (field == "os_name")
        return osName;
    if (field == "session_id")
        return sessionId;
    if (field == "login_status")
        return identity.loginState;
    if (field == "login_id")
        return identity.loginId;
    if (field == "user_name")
        return identity.userName;
    if (field == "waiting_number")
        return waitingNumber;
    if (field == "waiting_time")
        return juce::String (waitedSeconds);

    jassertfalse;
    return {};
}

juce::StringArray CloudCalibrationClient::valuesOf (Request request) const
{
    juce::StringArray values;

    for (const auto& field : CloudCalibrationRequests::entryFor (policy, request).fields)
        values.add (fieldValue (field));

    return values;
}

juce::String CloudCalibrationClient::fail (const juce::String& message)
{
    WriteErrorFile (message);
    return message;
}

juce::String CloudCalibrationClient::initMessage (const char* message) const
{
    return policy.translatesInitMessages ? juce::translate (message) : juce::String (message);
}

void CloudCalibrationClient::log (const juce::String& step, const juce::String& text) const
{
    juce::Logger::writeToLog ("In " + juce::String (policy.className) + "." + step + "(), " + text);
}

// --- steps -----------------------------------------------------------------------------------

juce::String CloudCalibrationClient::InitTasks()
{
    if (send (Request::ping, {}).value_or ("") != Utils::pingReply)
        return fail (initMessage (pingFailed));

    const auto status = GetServerStatus();

    if (status == Words::serverBusy)
        serverBusy = true;
    else if (status == Words::serverFull)
        return fail (initMessage (serverFullMessage));
    else if (status != Words::serverFree)
        return fail (initMessage (statusUnreadable));

    identity = context.account != nullptr ? context.account() : CloudAccountState{};

    if ((identity.userName.isEmpty() || identity.userId.isEmpty()) && context.refreshAccount != nullptr)
    {
        context.refreshAccount (JobStop (cancelled));
        identity = context.account != nullptr ? context.account() : CloudAccountState{};
    }

    if (identity.userName.isEmpty() || identity.userId.isEmpty())
    {
        juce::Logger::writeToLog ("Username or user ID is empty. User name: " + identity.userName +
                                  ", User ID: " + identity.userId);
        return fail (identityMissing);
    }

    computerType = GetComputerType();

    if (policy.sendsOsNameAndReport)
        osName = context.platform != nullptr ? context.platform->getOsName() : juce::String();

    location = GetLocation();

    if (policy.sendsOsNameAndReport)
        sendVelda = context.sendVelda != nullptr && context.sendVelda() ? "yes" : "no";

    const auto stored = context.readMacSetting != nullptr ? context.readMacSetting() : juce::String();
    macAddress = isMacAddress (stored) ? stored : GetMACAddress();

    if (macAddress == noMacAddress)
        return fail (macMissing);

    if (macAddress != stored && context.storeMac != nullptr)
        context.storeMac (macAddress);

    const auto session = Words::extractSessionId (DbUpsertMachineAndCloudSession());

    if (!session.has_value())
        return fail (upsertFailed);

    sessionId = *session;

    if (serverBusy)
    {
        const auto number = QGetWaitingNumber (sessionId);

        if (number == Words::noWaitingNumber)
        {
            if (policy.reportsWaitingWords)
                DbUpdateStatus ("WaitingFailed");
            return fail (waitingNumberFailed);
        }

        waitingNumber = number;

        if (policy.reportsWaitingWords)
            DbUpdateStatus ("Waiting");
    }

    return initOk;
}

void CloudCalibrationClient::WaitInQueue (const juce::String& number)
{
    waitedSeconds += queueStepSeconds;

    if (waitedSeconds <= policy.queueLimitSeconds)
    {
        const auto turn = send (Request::isItMyTurn, {number});

        if (turn == juce::String ("YES"))
        {
            serverBusy = false;
        }
        else if (turn == juce::String ("NotYet"))
        {
            if (const auto place = send (Request::placeInList, {number}))
                placeInQueue = Words::cleanServerText (*place);
        }

        return;
    }

    QDeleteWaitingNumber (waitingNumber);
    DbUpdateStatus (policy.queueTimeoutWord);
    waitingTimeUp = true;
    WriteErrorFile (queueTimedOut);
}

juce::String CloudCalibrationClient::TasksBeforeUpload()
{
    if (SessionStart (sessionId) != sessionId)
        return fail (invalidSession);

    timers.start (keepAliveTimer, policy.keepAlivePeriodMs);

    if (waitingNumber != Words::noWaitingNumber)
        QDeleteWaitingNumber (waitingNumber);

    if (CreateFolder (sessionId) != "1")
        return fail (folderFailed);

    const auto zipped = CopyAndZipMeasData();
    return zipped == dataZipped ? juce::String (beforeUploadOk) : zipped;
}

juce::String CloudCalibrationClient::CopyAndZipMeasData()
{
    using Outcome = CloudCalibrationArchive::UploadOutcome;
    const auto outcome = CloudCalibrationArchive::writeUpload (calibrationFolder, jobFile, uploadZip);

    if (outcome == Outcome::written)
    {
        DbUpdateStatus (dataZipped);
        return dataZipped;
    }

    const juce::String message = outcome == Outcome::notWritten ? zipFailed : dataMissing;

    switch (outcome)
    {
    case Outcome::notWritten:
        DbUpdateStatus ("CopyZipFailed");
        break;
    case Outcome::jobFileMissing:
        DbUpdateStatus (policy.jobMissingWord);
        break;
    case Outcome::recordingsMissing:
        DbUpdateStatus ("WavMissing");
        break;
    case Outcome::allMissing:
        DbUpdateStatus ("AllMeasDataMissing");
        break;
    case Outcome::written:
        break;
    }

    log ("CopyAndZipMeasData", message);
    return fail (message);
}

juce::String CloudCalibrationClient::UploadMeasurementData()
{
    const auto reply = send (Request::upload, {sessionId});

    if (!reply.has_value())
    {
        DbUpdateStatus ("UploadFailed");
        return fail (uploadException);
    }

    if (*reply == "success")
    {
        DbUpdateStatus ("Uploaded");
        return uploadOk;
    }

    const auto message = Words::cleanServerText (*reply);
    WriteErrorFile (message);
    DbUpdateStatus ("UploadFailed");
    log ("UploadMeasurementData", "response from server: " + message);
    return message;
}

juce::String CloudCalibrationClient::RunCloudCalibration()
{
    timers.start (progressTimer, policy.progressPeriodMs);
    DbUpdateStatus ("Calibrating...");
    const auto reply = send (Request::run, {sessionId});
    juce::String result;

    if (reply.has_value())
    {
        result = Words::cleanServerText (reply->trim());
        DbUpdateCalDuration();

        if (!policy.endWords().contains (result))
        {
            WriteErrorFile (policy.noValueMessage);
            DbUpdateStatus (policy.noValueWord);
            log (policy.runStepName, "response from server: " + result);
        }
    }
    else
    {
        DbUpdateStatus (policy.exceptionWord);

        if (policy.exceptionStartsPolls)
            result = policy.exceptionWord;
        else
            WriteErrorFile (runException);
    }

    timers.stop (progressTimer);
    return result;
}

juce::String CloudCalibrationClient::RetrieveCalibration (const juce::String& session)
{
    const auto result = Words::cleanServerText (send (Request::retrieve, {session}).value_or ("").trim());

    if (result.isEmpty() || result == policy.runningWord)
        return result;

    DbUpdateCalDuration();

    if (!policy.endWords().contains (result))
    {
        WriteErrorFile (policy.noValueMessage);
        DbUpdateStatus (policy.noValueWord);
        juce::Logger::writeToLog ("In " + juce::String (policy.retrieveClassName) +
                                  ".RetrieveCalibration(), response from server: " + result);
    }

    retrieving = false;
    return result;
}

juce::String CloudCalibrationClient::DownloadCalData (const juce::String& fileName)
{
    const bool archive = fileName == resultArchiveName;
    const bool report = fileName == errorFileName;

    if (!archive && !report)
    {
        if (!policy.errorReportCountsAsDownload)
            return {};

        DbUpdateStatus ("DownloadFailed");
        log ("DownloadCalData", downloadFailed);
        return fail (downloadFailed);
    }

    const auto target = archive ? downloadZip : errorFile;
    target.deleteFile();
    const auto entry = CloudCalibrationRequests::entryFor (policy, Request::download);
    const auto address = context.calibrationRoot + entry.script;
    const auto download =
        context.http->download (address, {{"session_id", sessionId}, {"file_to_download", fileName}}, target,
                                archive ? largestResultArchive : largestTextFile, entry.timeoutMs, stepOptions());

    HttpClient::logDownloadFailure (address, download);

    if (download.status == 0 && !download.complete)
    {
        DbUpdateStatus ("DownloadFailed");
        return fail (policy.downloadNoReplyMessage);
    }

    if (archive)
    {
        const bool usable = download.complete && downloadZip.existsAsFile() && holdsEntries (downloadZip);

        if (usable)
        {
            DbUpdateStatus ("Downloaded");
            return downloadOk;
        }

        downloadZip.deleteFile();
        DbUpdateStatus ("DownloadFailed");
        log ("DownloadCalData", downloadFailed);
        return fail (downloadFailed);
    }

    if (download.complete && errorFile.existsAsFile())
    {
        WriteErrorFile (
            Words::cleanServerText (BoundedFileRead::readStartText (errorFile, static_cast<size_t> (largestTextFile))));

        if (!policy.errorReportCountsAsDownload)
            return errorReportDownloaded;

        DbUpdateStatus ("Downloaded");
        return downloadOk;
    }

    if (policy.errorReportCountsAsDownload)
    {
        DbUpdateStatus ("DownloadFailed");
        log ("DownloadCalData", downloadFailed);
        return fail (downloadFailed);
    }

    log ("DownloadCalData", errorReportFailed);
    return fail (errorReportFailed);
}

juce::String CloudCalibrationClient::ExtractCalData()
{
    if (policy.errorReportCountsAsDownload && errorFile.existsAsFile())
        return errorReportExists;

    if (policy.requiresProgressFileInResult)
        progressFile.deleteFile();

    const auto extraction = CloudCalibrationArchive::extractResult (downloadZip, calibrationFolder);

    if (!extraction.ok)
    {
        juce::Logger::writeToLog ("Unpacking the result failed: " + extraction.failure);
        DbUpdateStatus ("UnzippingFailed");
        log ("ExtractCalData", policy.requiresProgressFileInResult ? juce::String ("UnzippingFailed") : extractFailed);
        return fail (extractFailed);
    }

    if (policy.requiresProgressFileInResult && !progressFile.existsAsFile())
    {
        DbUpdateStatus ("ToORVJsonMissing");
        log ("ExtractCalData", "ToORVJsonMissing");
        return fail (extractFailed);
    }

    DbUpdateStatus ("Completed");
    return extractOk;
}

// --- requests of their own -------------------------------------------------------------------

juce::String CloudCalibrationClient::GetServerStatus()
{
    const auto state = send (Request::serverState, {}).value_or (Words::noResponse);
    const auto count = send (Request::requestCount, {}).value_or (Words::noResponse);
    return Words::classifyServerStatus (state, count);
}

juce::String CloudCalibrationClient::GetLocation()
{
    return Utils::GetCountry (*context.http, context.geolocationRoot, Utils::locationTimeoutMs, stepOptions());
}

juce::String CloudCalibrationClient::GetMACAddress() const
{
    const auto addresses = context.platform != nullptr ? context.platform->getMacAddresses() : juce::StringArray();

    for (const auto& address : addresses)
        if (isMacAddress (address) && !address.containsOnly ("0"))
            return address.toUpperCase();

    log ("GetMACAddress", noMacAddress);
    return noMacAddress;
}

juce::String CloudCalibrationClient::GetComputerType() const
{
    const auto kind = context.platform != nullptr ? context.platform->getOsKind() : PlatformInfo::OsKind::other;

    switch (kind)
    {
    case PlatformInfo::OsKind::windows:
        return "pc";
    case PlatformInfo::OsKind::macOS:
        return "mac";
    case PlatformInfo::OsKind::other:
        break;
    }

    return {};
}

juce::String CloudCalibrationClient::DbUpsertMachineAndCloudSession()
{
    return send (Request::upsert, valuesOf (Request::upsert)).value_or ("empty");
}

juce::String CloudCalibrationClient::QGetWaitingNumber (const juce::String& session)
{
    return Words::parseWaitingNumber (send (Request::waitingNumber, {session}).value_or (""));
}

void CloudCalibrationClient::QDeleteWaitingNumber (const juce::String& number)
{
    send (Request::deleteWaitingNumber, {number, sessionId, juce::String (waitedSeconds)});
}

juce::String CloudCalibrationClient::SessionStart (const juce::String& session)
{
    auto values = valuesOf (Request::sessionStart);
    values.set (0, session);
    return send (Request::sessionStart, values).value_or ("empty");
}

juce::String CloudCalibrationClient::CreateFolder (const juce::String& session)
{
    const auto reply = send (Request::createFolder, {session});
    DbUpdateStatus (reply.has_value() ? "FolderCreated" : "CreatingFolderFailed");
    return reply.value_or ("empty");
}

void CloudCalibrationClient::DbUpdateStatus (const juce::String& word)
{
    send (Request::updateStatus, {sessionId, word});
}

void CloudCalibrationClient::reportCancel()
{
    sendClosingReport (Request::updateStatus, {sessionId, serverBusy ? "WaitingCanceled" : "CalCanceled"});
}

void CloudCalibrationClient::DbUpdateCalDuration()
{
    send (Request::updateDuration, {sessionId});
}

void CloudCalibrationClient::DownloadProgressFile()
{
    const auto entry = CloudCalibrationRequests::entryFor (policy, Request::progress);
    context.http->download (context.calibrationRoot + entry.script, {{"session_id", sessionId}}, progressFile,
                            largestTextFile, entry.timeoutMs, tickOptions());
}

void CloudCalibrationClient::KeepAliveSession()
{
    send (Request::keepAlive, {sessionId}, tickOptions());
}

void CloudCalibrationClient::SessionDestroy (const juce::String& session)
{
    sendClosingReport (Request::sessionDestroy, {session});
}

void CloudCalibrationClient::WriteErrorFile (const juce::String& message)
{
    if (!errorFile.replaceWithText (message, false, false, nullptr))
        juce::Logger::writeToLog ("Could not write " + errorFile.getFullPathName());
}

// --- timers, stop and cancel -----------------------------------------------------------------

void CloudCalibrationClient::timerCallback (int timerId)
{
    if (timerId == progressTimer)
    {
        if (policy.progressReader == CloudProgressReader::updateProgress)
        {
            const std::lock_guard<std::mutex> guard (progressMutex);
            DownloadProgressFile();
            handProgressToOwner();
        }
        else
        {
            DownloadProgressFile();
            handProgressToOwner();
        }
    }
    else if (timerId == keepAliveTimer)
    {
        KeepAliveSession();
    }
}

void CloudCalibrationClient::handProgressToOwner()
{
    if (owner == nullptr)
        return;

    switch (policy.progressReader)
    {
    case CloudProgressReader::updateProgress:
        owner->updateProgress();
        break;
    case CloudProgressReader::readCloudProgress:
        owner->readCloudProgress();
        break;
    case CloudProgressReader::readLocalProgressFile:
        owner->readLocalProgressFile();
        break;
    }
}

void CloudCalibrationClient::stopCloudCalibration()
{
    timers.stop (progressTimer);
    timers.stop (keepAliveTimer);
    SessionDestroy (sessionId);
}

void CloudCalibrationClient::cancel()
{
    {
        const std::lock_guard<std::mutex> guard (waitLock);
        cancelled = true;
    }
    waitEnded.notify_all();
}

bool CloudCalibrationClient::waitMs (int ms)
{
    std::unique_lock<std::mutex> guard (waitLock);
    return !waitEnded.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, ms)),
                                [this] { return cancelled.load(); });
}
