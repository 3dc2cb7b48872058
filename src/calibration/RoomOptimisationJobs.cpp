/*
 * Runs a room optimisation either as a local program or through a cloud client, and reduces what
 * happened to one RoomOptimisationOutcome. Both jobs first delete an old error report, then wait
 * for the work to end, let a cancel outrank any other result, and finally check that the expected
 * result files exist. The local job judges by process outcome, report, exit code and files, in
 * that order. In the cloud job, sequenceLock guards the pointer through which cancel() reaches the
 * running sequence from another thread.
 */
#include "calibration/RoomOptimisationJobs.h"

#include "calibration/OptimiserProcess.h"
#include "calibration/RoomCalibrationJobFiles.h"
#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"

namespace
{
constexpr size_t maxErrorTextBytes = 64 * 1024;

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("Room optimisation: " + text);
}

// Any read outcome other than ok gives an empty string, so the caller cannot tell a missing file
// from an empty one.
juce::String readBounded (const juce::File& file, size_t limit)
{
    juce::MemoryBlock bytes;

    if (BoundedFileRead::readFile (file, limit, bytes) != BoundedFileRead::Outcome::ok)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
}

RoomOptimisationOutcome failure (const juce::String& text)
{
    return {RoomOptimisationOutcome::Kind::failed, text};
}
} // namespace

//==============================================================================
juce::StringArray RoomOptimisationFiles::measuredUids (const juce::File& calibrationFolder)
{
    juce::StringArray lines, uids;
    lines.addLines (readBounded (calibrationFolder.getChildFile (RoomCalibrationJobFiles::roomOptFileName),
                                 RoomCalibrationJobFiles::maxJobFileBytes));

    for (const auto& line : lines)
    {
        // A line without a tab is taken whole, because upToFirstOccurrenceOf returns the full text
        // when the separator is absent.
        const auto recording = line.upToFirstOccurrenceOf ("\t", false, false).trim();

        if (!recording.endsWithIgnoreCase (".wav"))
            continue;

        // "4711_2.wav" loses its last four characters and then everything from the underscore on,
        // giving "4711"; "4711.wav" gives the same.
        const auto uid = recording.dropLastCharacters (4).upToFirstOccurrenceOf ("_", false, false);

        // A loudspeaker recorded at several positions has several lines but is checked for one
        // result, so repeats are dropped.
        if (uid.isNotEmpty())
            uids.addIfNotAlreadyThere (uid);
    }

    return uids;
}

std::optional<juce::String> RoomOptimisationFiles::readErrorReport (const juce::File& calibrationFolder)
{
    const auto file = calibrationFolder.getChildFile (errorFileName);

    if (!file.existsAsFile())
        return std::nullopt;

    // The beginning of a report of any size; an unreadable one still says that the run failed.
    juce::MemoryBlock bytes;
    BoundedFileRead::readStart (file, maxErrorTextBytes, bytes);

    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())).trim();
    // The returned text is never empty, which lets judge() use an empty string to mean that there
    // was no report.
    return text.isNotEmpty() ? text : TRANS ("The optimiser reported an error without a message.");
}

bool RoomOptimisationFiles::holdsCloudResult (const juce::File& resultFile)
{
    const auto stream = BoundedFileRead::readStream (resultFile, static_cast<size_t> (ResultJson::maxDocumentBytes));
    juce::var root;

    if (stream == nullptr || ResultJson::parse (*stream, root).failed() || !ResultJson::isObject (root))
        return false;

    // The member's presence is enough here; its content is not examined.
    const auto* object = root.getDynamicObject();
    return object != nullptr && object->hasProperty ("speaker");
}

//==============================================================================
LocalRoomOptimisationJob::LocalRoomOptimisationJob (juce::File calibrationFolder, int count, int positionCount,
                                                    Sleeper& sleeperToUse)
    : folder (std::move (calibrationFolder)), loudspeakerCount (count), positions (positionCount),
      sleeper (sleeperToUse)
{
}

void LocalRoomOptimisationJob::run (CalibrationJobProgress& progress)
{
    // Joins the two ways to cancel, this job's own flag and the progress's stop. It is polled
    // during the wait and asked again afterwards.
    const auto stop = [this, &progress] { return cancelRequested.load() || progress.shouldStop(); };

    // An earlier run's report or progress must not pass for this one's.
    folder.getChildFile (RoomOptimisationFiles::errorFileName).deleteFile();
    folder.getChildFile (RoomOptimisationFiles::progressFileName).deleteFile();

    progress.setStatus (TRANS ("Optimizing... "));
    // The program's advance is not known here, and a JUCE ProgressBar draws a value outside 0 to 1
    // as busy rather than as a fraction.
    progress.setProgress (-1.0);

    if (stop())
    {
        outcome = {RoomOptimisationOutcome::Kind::cancelled, {}};
        return;
    }

    OptimiserProcess process (sleeper);

    if (!process.startRoomOptimiser (folder, loudspeakerCount, positions))
    {
        outcome = failure (TRANS ("The room optimiser could not be started."));
        return;
    }

    const auto ended = process.waitForExit (runTimeoutMs, stop);

    // The cancel is tested again instead of being read from the process outcome, so it wins even
    // when the program has just finished by itself.
    if (stop())
    {
        log ("cancelled; the optimiser was ended");
        outcome = {RoomOptimisationOutcome::Kind::cancelled, {}};
        return;
    }

    // judge() takes the process outcome as an int and casts it back to the same enum, so the two
    // casts belong together.
    outcome = judge (static_cast<int> (ended), process.getExitCode());

    if (outcome.kind == RoomOptimisationOutcome::Kind::failed)
        log ("failed: " + outcome.errorText + "\n" + process.getOutputTail().getLastCharacters (2000));
}

RoomOptimisationOutcome LocalRoomOptimisationJob::judge (int processOutcome, int exitCode) const
{
    // The report is read before the process outcome is looked at, because its text is more
    // specific than the general messages used when it is absent.
    const auto reported = RoomOptimisationFiles::readErrorReport (folder).value_or (juce::String());

    switch (static_cast<OptimiserProcess::Outcome> (processOutcome))
    {
    case OptimiserProcess::Outcome::exited:
        break;
    case OptimiserProcess::Outcome::crashed:
        return failure (reported.isNotEmpty() ? reported : TRANS ("The room optimiser ended unexpectedly."));
    case OptimiserProcess::Outcome::notStarted:
    case OptimiserProcess::Outcome::running:
    case OptimiserProcess::Outcome::timedOut:
        return failure (reported.isNotEmpty() ? reported : TRANS ("The room optimiser did not finish."));
    }

    // A report makes the run a failure even when the program exited with code 0.
    if (reported.isNotEmpty())
        return failure (reported);

    if (exitCode != 0)
        return failure (TRANS ("The room optimiser ended with the error code") + " " + juce::String (exitCode));

    // Recordings "4711.wav" and "4711_1.wav" both call for the one file "4711.txt"; the first uid
    // without its file is named in the message.
    for (const auto& uid : RoomOptimisationFiles::measuredUids (folder))
        if (!folder.getChildFile (uid + ".txt").existsAsFile())
            return failure (TRANS ("The room optimiser gave no result for the loudspeaker") + " " + uid);

    return {RoomOptimisationOutcome::Kind::succeeded, {}};
}

//==============================================================================
CloudRoomOptimisationJob::CloudRoomOptimisationJob (CloudClientSlot& clientSlot, ClientFactory factory, int count,
                                                    int positionCount, juce::File calibrationFolder, StageTexts texts,
                                                    Sleeper* sleeperToUse)
    : slot (clientSlot), makeClient (std::move (factory)), loudspeakerCount (count), positions (positionCount),
      folder (std::move (calibrationFolder)), stageText (std::move (texts)), sleeper (sleeperToUse)
{
}

// The flag is set before the lock is taken, and run() tests it under the same lock right after
// publishing the sequence. Whichever side comes first, the cancel arrives: either the pointer is
// seen here or the flag is seen there. Holding the lock during the call also keeps run() from
// clearing the pointer and destroying the sequence meanwhile.
void CloudRoomOptimisationJob::cancel()
{
    cancelRequested = true;
    const std::lock_guard<std::mutex> guard (sequenceLock);

    if (sequence != nullptr)
        sequence->cancel();
}

void CloudRoomOptimisationJob::run (CalibrationJobProgress& progress)
{
    // A missing factory and a factory that returns no client end in the same failure, before any
    // file is deleted.
    auto client = makeClient != nullptr ? makeClient() : nullptr;

    if (client == nullptr)
    {
        outcome = failure (TRANS ("The Cloud calibration could not be started."));
        return;
    }

    client->param1 = juce::String (loudspeakerCount);
    client->param2 = juce::String (positions);
    // Read now, because the client is moved into the sequence below and is no longer available
    // when the result is checked.
    const bool needsResultFile = client->getPolicy().requiresProgressFileInResult;
    // An earlier run's report or progress must not pass for this one's.
    folder.getChildFile (RoomOptimisationFiles::errorFileName).deleteFile();
    client->progressFile.deleteFile();
    progress.setProgress (0.0);

    CloudCalibrationSequence::Sink sink;
    sink.progress = [&progress] (double value) { progress.setProgress (value); };
    sink.status = [&progress] (const juce::String& text)
    {
        // Only the queue's place is shown as the sequence words it; the stages name the rest.
        if (text.startsWith (CloudCalibrationSequence::queuePlaceText))
            progress.setStatus (CloudCalibrationSequence::translateStatus (text));
    };
    CloudCalibrationSequence running (slot, sink, sleeper);
    running.onStage (
        [this, &progress] (CloudCalibrationSequence::Stage stage)
        {
            // Stage changes are where a stop requested through the progress is passed on. cancel()
            // takes sequenceLock, so that lock must not be held while the sequence runs.
            if (progress.shouldStop())
                cancel();

            const auto text = stageText != nullptr ? stageText (stage) : juce::String();

            if (text.isNotEmpty())
                progress.setStatus (text);
        });

    {
        const std::lock_guard<std::mutex> guard (sequenceLock);
        sequence = &running;

        // Catches a cancel that came before the pointer was published and therefore found no
        // sequence to end.
        if (cancelRequested || progress.shouldStop())
            running.cancel();
    }

    // Runs outside the lock; holding it here would block cancel() until the sequence had ended.
    const auto sequenceOutcome = running.run (std::move (client));

    {
        const std::lock_guard<std::mutex> guard (sequenceLock);
        // The sequence is a local object, so the pointer must be cleared before this function
        // returns and destroys it.
        sequence = nullptr;
    }

    // The cancel is tested first, so one that arrives after the last step still outranks a
    // successful sequence.
    if (sequenceOutcome.cancelled || cancelRequested)
        outcome = {RoomOptimisationOutcome::Kind::cancelled, {}};
    else if (!sequenceOutcome.succeeded)
        outcome = failure (sequenceOutcome.errorText.trim());
    else if (needsResultFile && !RoomOptimisationFiles::holdsCloudResult (
                                    folder.getChildFile (RoomOptimisationFiles::cloudResultFileName)))
        outcome = failure ({}); // a status and no result: the data is missing
    else
        outcome = {RoomOptimisationOutcome::Kind::succeeded, {}};
}
