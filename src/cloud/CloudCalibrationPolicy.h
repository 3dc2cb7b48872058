#pragma once

#include <juce_core/juce_core.h>

/** Which progress reader of the driving window a client hands each progress fetch to. */
enum class CloudProgressReader
{
    updateProgress,       // the first room calibration's window, under the client's progress mutex
    readCloudProgress,    // the second room calibration's window
    readLocalProgressFile // the woofer-system window
};

/** What the three cloud calibration clients do differently: one value per client, the same steps.
    Texts are the words on the wire and the file names in the calibration folder. */
struct CloudCalibrationPolicy
{
    const char* className;         // in log texts: "In <className>.<step>(), ..."
    const char* retrieveClassName; // the class name of the result poll's log text
    const char* calType;           // "cal_type"
    const char* jobFile;
    const char* progressFile;
    const char* progressScript;
    const char* runScript;
    const char* runStepName;    // the run step's name in its log text
    const char* retrieveScript; // "" when the client never polls for a result
    const char* durationScript;
    const char* downloadScript;
    int progressPeriodMs;
    int keepAlivePeriodMs;
    int queueLimitSeconds;
    int runTimeoutMs;
    const char* queueTimeoutWord;
    const char* jobMissingWord;
    const char* doneWord;
    const char* failedWord;
    const char* crashedWord;
    const char* runningWord;    // "" for the first version
    const char* noValueWord;    // a run reply that is no end word
    const char* noValueMessage; // ... and its message
    const char* exceptionWord;  // a run request without a reply
    bool exceptionStartsPolls;  // true: the exception word is the result; false: empty, with a message
    const char* downloadNoReplyMessage;
    bool translatesInitMessages;
    bool reportsWaitingWords;          // "Waiting" and "WaitingFailed" while taking a number
    bool errorReportCountsAsDownload;  // "DownloadOK" for a downloaded "error.txt", then "ErrorTXTExists"
    bool requiresProgressFileInResult; // the progress file must be there after unpacking
    bool sendsOsNameAndReport;         // "send_velda" and "os_name"
    bool sendsVersionsAtSessionStart;  // "orv_version" and "cloud_version" in the session start
    CloudProgressReader progressReader;

    /** The three clients. */
    static const CloudCalibrationPolicy& roomFit();
    static const CloudCalibrationPolicy& roomFit2();
    static const CloudCalibrationPolicy& bassWeld();

    /** The four words that end a run: done, "PreCalibrationFailed", failed, crashed. */
    juce::StringArray endWords() const;

    /** True for the three end words after which the service holds an error report. */
    bool isFailureWord (const juce::String& word) const;
};
