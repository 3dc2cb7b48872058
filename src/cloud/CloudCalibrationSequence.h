#pragma once

#include "cloud/CloudCalibrationClients.h"
#include "platform/Sleeper.h"

#include <atomic>

/** Drives one cloud calibration client through its steps on the calling (worker) thread, in the
    order the calibration windows use: start, queue, session and archive, upload, run (with result
    polls after a broken run request), download and unpacking; then, whatever the result, the
    session is ended and the client deleted (except after a queue time-out, which ends the session
    on the service's side). Progress goes to the sink at 0.2 before the upload, 0.4 before the
    run, 0.6 after it, 0.8 before unpacking and 1.0 after a complete success.

    cancel() may come from any thread: the step in progress and every wait end at once, the cancel
    word is reported ("WaitingCanceled" while queued, else "CalCanceled") and the session ended,
    each briefly (CloudCalibrationClient::closingTimeoutMs), and the client deleted: the whole
    stays well within a second. One sequence per client class runs at a time. */
class CloudCalibrationSequence
{
public:
    static constexpr int queuePauseMs = 5000;
    static constexpr int pollPauseMs = 5000;

    /** The points of the run a window names in its status line. */
    enum class Stage
    {
        initialising,     // before the start
        queued,           // the server is busy: the queue begins
        preparingUpload,  // session, folder and archive
        uploading,        // the upload
        running,          // the run request
        retrieving,       // a result poll after a broken run request
        retrievalRunning, // ... answered: the run goes on
        retrievalNoReply, // ... not answered
        downloading,      // the result archive or the error report
        extracting        // the unpacking
    };

    struct Sink
    {
        std::function<void (double)> progress;
        std::function<void (const juce::String&)> status; // in English, as the log has it
    };

    /** The status text that names the place in the queue: this, then the place. */
    static constexpr const char* queuePlaceText = "Your place in queue: ";

    /** A status text of the sink in the current language; the place in the queue stays a number. */
    static juce::String translateStatus (const juce::String& text);

    /** The result polls after a broken run request end once this long has been waited (the
        run's own time-out), with a message in "error.txt". */
    static constexpr const char* retrievalTimeoutMessage =
        "The calibration did not end in the Cloud in time. Please try to calibrate again!";

    struct Outcome
    {
        juce::String lastResult; // the result of the last step made
        bool succeeded = false;  // "ExtractOK"
        bool cancelled = false;
        bool queueTimedOut = false;
        juce::String errorText; // "error.txt" after a failure ("" after a success or a cancel)
    };

    /** sleeper: the pauses between queue checks and result polls; nullptr waits real time, ended
        early by a cancel. */
    CloudCalibrationSequence (CloudClientSlot& slot, Sink sink, Sleeper* sleeper = nullptr);

    /** Installs the client in the slot, runs it to its end and deletes it. The caller has set
        param1 and param2. */
    Outcome run (std::unique_ptr<CloudCalibrationClient> client);

    /** Told of each stage the run reaches (on the running thread); set before run(). */
    void onStage (std::function<void (Stage)> reached) { stageSink = std::move (reached); }

    /** Ends the run in progress (any thread); a later run starts cancelled. */
    void cancel();

private:
    juce::String runSteps (CloudCalibrationClient& client, Outcome& outcome);
    juce::String runAndPoll (CloudCalibrationClient& client);
    bool pause (CloudCalibrationClient& client, int ms);
    void progress (double value) const;
    void status (const juce::String& text) const;
    void stage (Stage reached) const;

    CloudClientSlot& slot;
    Sink sink;
    std::function<void (Stage)> stageSink;
    Sleeper* sleeper;
    std::atomic<bool> cancelRequested{false};
};
