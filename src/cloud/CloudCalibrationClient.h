#pragma once

#include "cloud/CloudAccount.h"
#include "cloud/CloudCalibrationOwner.h"
#include "cloud/CloudCalibrationPolicy.h"
#include "cloud/CloudCalibrationRequests.h"
#include "cloud/CloudTimers.h"
#include "cloud/HttpClient.h"
#include "platform/PlatformInfo.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

/** What a cloud calibration client needs of the program: the service, the user's identity, the
    machine, the stored MAC address and the room-report choice. */
struct CloudCalibrationContext
{
    HttpClient* http = nullptr;
    juce::String calibrationRoot; // the calibration service's root ("<service>/CloudRoomfit/")
    juce::String geolocationRoot;
    juce::String programVersion{"4.2.2"};
    juce::String cloudVersion{CloudServiceUrls::interfaceVersion};
    juce::File calibrationFolder;
    const PlatformInfo* platform = nullptr;
    std::function<CloudAccountState()> account;                           // the controller's identity, copied
    std::function<void (const std::atomic<bool>& cancel)> refreshAccount; // refreshes it from the service
    std::function<juce::String()> readMacSetting;                         // the user setting "MacAddress"
    std::function<void (const juce::String&)> storeMac;                   // ... stored
    std::function<bool()> sendVelda;                                      // the user asked for the room-acoustic report
};

/** One cloud calibration job carried from the calibration folder to the calibration service and
    back: session, queue, upload, run with progress, download and unpacking. The policy names what
    the three clients do differently; the step operations are called one after another on one
    worker thread (CloudCalibrationSequence drives them), each blocking it and returning its
    success word or the user message it also wrote into "error.txt".

    The progress and keep-alive timers tick in a job of the client's own runner of one
    (CloudTimers). Every request of a step watches the cancel flag, so that cancel() ends a
    step within tens of milliseconds. The two reports that close a cancelled job (the cancel word
    and the session's end) are sent after it, each given at most closingTimeoutMs, so that the
    whole cancel stays well within a second also when the host has gone silent. */
class CloudCalibrationClient
{
public:
    static constexpr int progressTimer = 1;
    static constexpr int keepAliveTimer = 2;
    static constexpr int noReplyYet = -1;

    static constexpr const char* initOk = "InitTasksOK";
    static constexpr const char* beforeUploadOk = "TasksBeforeUploadOK";
    static constexpr const char* uploadOk = "UploadOK";
    static constexpr const char* downloadOk = "DownloadOK";
    static constexpr const char* extractOk = "ExtractOK";
    static constexpr const char* errorReportExists = "ErrorTXTExists";
    static constexpr const char* errorReportDownloaded = "ErrorTXTDownloaded";
    static constexpr const char* dataZipped = "DataZipped";
    static constexpr const char* resultArchiveName = "ToDownload.zip";
    static constexpr const char* errorFileName = "error.txt";
    static constexpr const char* macSetting = "MacAddress";
    static constexpr const char* noMacAddress = "NoMacAddress";

    /** The longest wait of each closing report after a cancel. */
    static constexpr int closingTimeoutMs = 250;

    CloudCalibrationClient (const CloudCalibrationPolicy& policy, CloudCalibrationContext context,
                            CloudCalibrationOwner* owner);
    virtual ~CloudCalibrationClient();

    CloudCalibrationClient (const CloudCalibrationClient&) = delete;
    CloudCalibrationClient& operator= (const CloudCalibrationClient&) = delete;

    const CloudCalibrationPolicy& getPolicy() const { return policy; }

    // The steps, in calling order.
    juce::String InitTasks();
    void WaitInQueue (const juce::String& number);
    juce::String TasksBeforeUpload();
    juce::String CopyAndZipMeasData();
    juce::String UploadMeasurementData();
    juce::String RunCloudCalibration();
    juce::String RetrieveCalibration (const juce::String& session);
    juce::String DownloadCalData (const juce::String& fileName);
    juce::String ExtractCalData();

    // The requests and helpers the steps use; callable on their own.
    juce::String GetServerStatus();
    juce::String GetLocation();
    juce::String GetMACAddress() const;
    juce::String GetComputerType() const;
    juce::String DbUpsertMachineAndCloudSession();
    juce::String QGetWaitingNumber (const juce::String& session);
    void QDeleteWaitingNumber (const juce::String& number);
    juce::String SessionStart (const juce::String& session);
    juce::String CreateFolder (const juce::String& session);
    void DbUpdateStatus (const juce::String& word);
    void DbUpdateCalDuration();
    void DownloadProgressFile();
    void KeepAliveSession();
    void SessionDestroy (const juce::String& session);
    void WriteErrorFile (const juce::String& message);

    /** Timer 1 fetches the progress and hands it to the owner; timer 2 keeps the session alive. */
    void timerCallback (int timerId);
    bool isTimerRunning (int timerId) const { return timers.isRunning (timerId); }

    /** Stops both timers, waiting for a tick in progress. */
    void stopTimers() { timers.stopAll(); }

    /** The static stop of the three classes: both timers stopped, then the session ended on the
        service (an empty session id is sent as it is). */
    void stopCloudCalibration();

    /** Ends the steps in progress: every request of a step and every wait of the driver ends
        within tens of milliseconds. Any thread. */
    void cancel();
    bool isCancelled() const { return cancelled.load(); }

    /** After a cancel: "WaitingCanceled" while the client is queued, else "CalCanceled". */
    void reportCancel();

    /** Waits up to ms on the calling thread; false when cancel() ended the wait. */
    bool waitMs (int ms);

    /** The client's members (the table of the design). The driver sets param1 and param2 before
        InitTasks; the flags are read by the driver's loops. */
    juce::String param1, param2;
    std::atomic<bool> serverBusy{false};
    std::atomic<bool> waitingTimeUp{false};
    std::atomic<bool> retrieving{false};
    juce::String placeInQueue;
    juce::String waitingNumber{"0"};
    juce::String calType;
    juce::File calibrationFolder, uploadZip, downloadZip, jobFile, errorFile, progressFile;
    juce::String location, macAddress, computerType, osName;
    juce::String sendVelda{"no"};
    juce::String sessionId;
    int waitedSeconds = 0;

protected:
    const CloudCalibrationPolicy& policy;

private:
    std::optional<juce::String> send (CloudCalibrationRequest request, const juce::StringArray& values,
                                      const HttpOptions& options, int timeoutMs = 0);
    std::optional<juce::String> send (CloudCalibrationRequest request, const juce::StringArray& values);
    void sendClosingReport (CloudCalibrationRequest request, const juce::StringArray& values);
    juce::StringArray valuesOf (CloudCalibrationRequest request) const;
    juce::String fieldValue (const juce::String& field) const;
    juce::String fail (const juce::String& message);
    juce::String initMessage (const char* message) const;
    void log (const juce::String& step, const juce::String& text) const;
    HttpOptions stepOptions() const;
    HttpOptions tickOptions() const;
    void handProgressToOwner();

    CloudCalibrationContext context;
    CloudCalibrationOwner* owner;
    CloudAccountState identity;
    std::atomic<bool> cancelled{false};
    std::mutex waitLock;
    std::condition_variable waitEnded;
    std::mutex progressMutex; // the first version's: held across the fetch and the hand-over
    CloudTimers timers;
};
