/*
 * Takes one client from the start of a calibration to the end of its session. run() hands the
 * client to the slot, lets runSteps go through the steps, then closes the session and releases the
 * slot. Each step answers with a word, and a word other than its OK word ends the run and becomes
 * the last result. A cancel may arrive from another thread, so the client's cancelled state is
 * looked at again after each step and pause.
 */
#include "cloud/CloudCalibrationSequence.h"

#include "cloud/CloudCalibrationWords.h"
#include "cloud/HttpClient.h"
#include "platform/BoundedFileRead.h"

namespace
{
constexpr double beforeUpload = 0.2;
constexpr double beforeRun = 0.4;
constexpr double afterRun = 0.6;
constexpr double beforeUnpacking = 0.8;
constexpr double done = 1.0;
} // namespace

CloudCalibrationSequence::CloudCalibrationSequence (CloudClientSlot& s, Sink k, Sleeper* z)
    : slot (s), sink (std::move (k)), sleeper (z)
{
}

void CloudCalibrationSequence::cancel()
{
    // The flag covers a cancel that comes before run() has installed its client, the slot one that
    // comes after. It is not reset, so it also holds for later runs.
    cancelRequested = true;
    slot.cancel();
}

void CloudCalibrationSequence::progress (double value) const
{
    if (sink.progress != nullptr)
        sink.progress (value);
}

juce::String CloudCalibrationSequence::translateStatus (const juce::String& text)
{
    // The whole text varies with the number and cannot be looked up as one entry. For "Your place
    // in queue: 7" the leading words are translated and "7" is appended as it is.
    if (text.startsWith (queuePlaceText))
        return TRANS (queuePlaceText) + text.fromFirstOccurrenceOf (queuePlaceText, false, false);

    return juce::translate (text);
}

void CloudCalibrationSequence::status (const juce::String& text) const
{
    if (sink.status != nullptr)
        sink.status (text);
}

void CloudCalibrationSequence::stage (Stage reached) const
{
    if (stageSink != nullptr)
        stageSink (reached);
}

bool CloudCalibrationSequence::pause (CloudCalibrationClient& client, int ms)
{
    if (sleeper == nullptr)
        return client.waitMs (ms);

    // With a sleeper, a cancel is noticed once the sleep has returned.
    sleeper->sleepMs (ms);
    return !client.isCancelled();
}

CloudCalibrationSequence::Outcome CloudCalibrationSequence::run (std::unique_ptr<CloudCalibrationClient> owned)
{
    // The reference is taken before the pointer is moved away, and must not be used after
    // slot.release().
    auto& client = *owned;
    slot.install (std::move (owned));

    if (cancelRequested)
        client.cancel();

    Outcome outcome;
    outcome.lastResult = runSteps (client, outcome);
    // Read after the last step, so a cancel during unpacking counts as a cancel even when the step
    // returned its OK word.
    outcome.cancelled = client.isCancelled();
    outcome.succeeded = !outcome.cancelled && outcome.lastResult == CloudCalibrationClient::extractOk;

    if (outcome.queueTimedOut && !outcome.cancelled)
    {
        // The text must be read before the release, as the file's path belongs to the client. This
        // branch leaves without stopCloudCalibration().
        outcome.errorText =
            BoundedFileRead::readStartText (client.errorFile, static_cast<size_t> (HttpClient::maxReplyBytes));
        slot.release();
        return outcome;
    }

    client.stopTimers();

    if (outcome.cancelled)
        client.reportCancel();
    else if (!outcome.succeeded)
        outcome.errorText =
            BoundedFileRead::readStartText (client.errorFile, static_cast<size_t> (HttpClient::maxReplyBytes));

    client.stopCloudCalibration();
    slot.release();
    return outcome;
}

juce::String CloudCalibrationSequence::runSteps (CloudCalibrationClient& client, Outcome& outcome)
{
    stage (Stage::initialising);
    auto result = client.InitTasks();

    if (result != CloudCalibrationClient::initOk || client.isCancelled())
        return result;

    if (client.serverBusy)
        stage (Stage::queued);

    // The loop relies on WaitInQueue to update serverBusy, waitingTimeUp and placeInQueue. The
    // time-out is tested first, so it wins over a server that has become free in the same check.
    while (client.serverBusy)
    {
        client.WaitInQueue (client.waitingNumber);

        if (client.waitingTimeUp)
        {
            outcome.queueTimedOut = true;
            return {};
        }

        // Leaves at once when the turn has come, without another status text or a five second
        // pause.
        if (!client.serverBusy)
            break;

        status (queuePlaceText + client.placeInQueue);

        if (!pause (client, queuePauseMs))
            return {};
    }

    stage (Stage::preparingUpload);
    result = client.TasksBeforeUpload();

    if (result != CloudCalibrationClient::beforeUploadOk || client.isCancelled())
        return result;

    progress (beforeUpload);
    stage (Stage::uploading);
    result = client.UploadMeasurementData();

    if (result != CloudCalibrationClient::uploadOk || client.isCancelled())
        return result;

    progress (beforeRun);
    stage (Stage::running);
    const auto runReply = runAndPoll (client);

    if (client.isCancelled())
        return runReply;

    progress (afterRun);
    const auto& policy = client.getPolicy();
    const auto kind = CloudCalibrationWords::classifyRunReply (policy, runReply);
    juce::String fileName;

    // An error report is fetched through the same download step as the result archive; only the
    // file name differs.
    if (kind == CloudCalibrationWords::RunOutcome::done)
        fileName = CloudCalibrationClient::resultArchiveName;
    else if (kind == CloudCalibrationWords::RunOutcome::failed)
        fileName = CloudCalibrationClient::errorFileName;
    else
        return runReply; // the run's own message stays in "error.txt": there is nothing to download

    stage (Stage::downloading);
    result = client.DownloadCalData (fileName);

    if (result != CloudCalibrationClient::downloadOk || client.isCancelled())
        return result;

    progress (beforeUnpacking);
    stage (Stage::extracting);
    result = client.ExtractCalData();

    if (result == CloudCalibrationClient::extractOk && !client.isCancelled())
        progress (done);

    return result;
}

juce::String CloudCalibrationSequence::runAndPoll (CloudCalibrationClient& client)
{
    auto reply = client.RunCloudCalibration();
    const auto& policy = client.getPolicy();

    if (!policy.exceptionStartsPolls || reply != policy.exceptionWord)
        return reply;

    client.retrieving = true;

    // waitedMs adds up the two pauses of a round, 10000 ms, and not the time the requests take.
    // With a runTimeoutMs of 60000, six polls are made, at 0 to 50000, and the seventh round ends
    // in the time-out. The reply returned is then that of the last poll.
    for (int waitedMs = 0; !client.isCancelled(); waitedMs += 2 * pollPauseMs)
    {
        if (waitedMs >= policy.runTimeoutMs)
        {
            client.retrieving = false;
            client.WriteErrorFile (retrievalTimeoutMessage);
            break;
        }

        stage (Stage::retrieving);
        reply = client.RetrieveCalibration (client.sessionId);

        // RetrieveCalibration clears the flag when polling is to end; testing it before the pause
        // hands the reply on without delay.
        if (!client.retrieving)
            break;

        if (!pause (client, pollPauseMs))
            break;

        status ("Waiting for the result of the calibration...");
        // Shown for the second half of the round. A reply other than the running word counts as no
        // reply here.
        stage (reply == policy.runningWord ? Stage::retrievalRunning : Stage::retrievalNoReply);

        if (!pause (client, pollPauseMs))
            break;
    }

    return reply;
}
