/*
 * Carries one woofer-system optimisation from a clean folder to a result, either with a local
 * process or through the cloud sequence. run() lends the window's progress to the holder, removes
 * old files, takes one route and takes the window back. Both routes meet in finishWithResults(),
 * which judges the files in the calibration folder, while problems on the way go through fail(). A
 * cancel may arrive from another thread at any point, so the routes merely return when they see it
 * and run() settles the result at the end.
 */
#include "calibration/WooferSystemOptimisation.h"

#include "calibration/OptimiserProcess.h"
#include "calibration/RoomOptimisationProgress.h"
#include "calibration/WooferSystemProgressFile.h"
#include "cloud/CloudCalibrationClients.h"
#include "devices/results/ResultJson.h"
#include "devices/results/RoomFit2Result.h"
#include "platform/BoundedFileRead.h"
#include "platform/TextDecoding.h"

namespace
{
constexpr size_t maxErrorTextBytes = 64 * 1024; // of the optimiser's error report, what is shown

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("Woofer-system optimisation: " + text);
}

juce::String wooferResultName (const WooferSystemPair& pair)
{
    return pair.wooferExtension + "_WS.txt";
}

juce::String monitorResultName (const WooferSystemPair& pair)
{
    // Two pairs that share a monitor share this name too; deleting or checking the same file twice
    // changes nothing.
    return pair.mainMonitor + "_Main.txt";
}

/** "" for a readable result file; else why it is not one. */
juce::String checkResultFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return TRANS ("The optimiser left no result file") + " " + file.getFileName() + ".";

    const auto stream = BoundedFileRead::readStream (file, static_cast<size_t> (ResultJson::maxDocumentBytes));

    // The null test must come first, as the reader takes the stream by reference. A file that
    // could not be read and one whose content is rejected get the same message.
    if (stream == nullptr || !RoomFit2Result::read (*stream).isReadable)
        return TRANS ("The result file is damaged:") + " " + file.getFileName() + ".";

    return {};
}
} // namespace

/** The window the run reports to, while there is one: the worker, the client's progress timer and
    the local wait write to it one at a time. */
class WooferSystemOptimisation::ProgressHolder
{
public:
    void attach (CalibrationJobProgress* progress)
    {
        // Attaching takes the same lock as the writers, so once attach (nullptr) returns no thread
        // is still writing to the window.
        std::lock_guard<std::mutex> guard (lock);
        current = progress;
    }

    void setStatus (const juce::String& text)
    {
        std::lock_guard<std::mutex> guard (lock);
        if (current != nullptr)
            current->setStatus (text);
    }

    void setProgress (double value)
    {
        std::lock_guard<std::mutex> guard (lock);
        if (current != nullptr)
            current->setProgress (value);
    }

    void show (const WooferSystemProgressFile::Readout& readout)
    {
        // Status and bar are written under one lock so that they come from the same readout.
        // Calling setStatus() and setProgress() of this class here would lock the mutex a second
        // time and hang, as it is not recursive.
        std::lock_guard<std::mutex> guard (lock);
        if (current == nullptr)
            return;

        current->setStatus (readout.status);
        if (readout.progress.has_value())
            current->setProgress (*readout.progress);
    }

private:
    std::mutex lock;
    CalibrationJobProgress* current = nullptr;
};

// The callbacks capture this and reach the window through the holder. The holder is declared
// before the sequence, so it exists when the sequence is built and is destroyed after it; keep
// that order.
WooferSystemOptimisation::WooferSystemOptimisation (Settings s, std::shared_ptr<WooferSystemOptimisationTarget> t,
                                                    Sleeper* cloudSleeper)
    : settings (std::move (s)), target (std::move (t)), holder (std::make_unique<ProgressHolder>()),
      sequence (CloudBassWeld::current,
                {[this] (double value) { holder->setProgress (value); }, [this] (const juce::String& text)
                 { holder->setStatus (CloudCalibrationSequence::translateStatus (text)); }},
                cloudSleeper)
{
    sequence.onStage ([this] (CloudCalibrationSequence::Stage stage) { holder->setStatus (cloudStageText (stage)); });
}

// Defined here because the unique_ptr needs the complete ProgressHolder to delete it, and the
// header only declares that class.
WooferSystemOptimisation::~WooferSystemOptimisation() = default;

void WooferSystemOptimisation::cancel()
{
    // The flag goes first, so a worker that comes back from the sequence because of the cancel
    // already finds it set. It is also what stops the local route.
    cancelRequested = true;
    sequence.cancel();
}

void WooferSystemOptimisation::readLocalProgressFile()
{
    // The file is read before show() takes the lock, so a slow disk does not hold up the other
    // writers.
    holder->show (WooferSystemProgressFile::read (settings.calibrationFolder));
}

void WooferSystemOptimisation::fail (const juce::String& reason)
{
    const auto errorFile = settings.calibrationFolder.getChildFile (errorFileName);
    juce::MemoryBlock report; // the beginning of a report of any size
    BoundedFileRead::readStart (errorFile, maxErrorTextBytes, report);
    const auto written = TextDecoding::fromBytes (report).trim();

    result = Result::failed;
    // The optimiser's own text wins over the given reason, which then goes to the log alone. With
    // "No data" in the error file and an exit code of 3, the user sees "No data" and the log has
    // the sentence with the 3. A report of nothing but blanks counts as none.
    failureReason = written.isNotEmpty() ? written : reason;
    log ("failed: " + reason);
}

void WooferSystemOptimisation::run (CalibrationJobProgress& progress)
{
    holder->attach (&progress);
    removeOldFiles();

    if (settings.route == Route::local)
        runLocal (progress);
    else
        runCloud();

    // Decided last, so a cancel outranks whatever the route came to, even a success reached just
    // before it. The routes rely on this when they return early without setting a result.
    if (cancelRequested || progress.shouldStop())
        result = Result::cancelled;

    // The progress object belongs to the caller, so it is let go before run() returns; a late
    // progress read then finds no window and does nothing.
    holder->attach (nullptr);
}

void WooferSystemOptimisation::removeOldFiles() const
{
    const auto& folder = settings.calibrationFolder;
    // A leftover error file would turn a good run into a failure in finishWithResults(), and
    // fail() would show its old text as the reason.
    folder.getChildFile (errorFileName).deleteFile();
    folder.getChildFile (WooferSystemProgressFile::fileName).deleteFile();

    for (const auto& pair : settings.pairs)
    {
        folder.getChildFile (wooferResultName (pair)).deleteFile();
        folder.getChildFile (monitorResultName (pair)).deleteFile();
    }
}

juce::String WooferSystemOptimisation::checkResults (const juce::File& folder,
                                                     const std::vector<WooferSystemPair>& pairs)
{
    for (const auto& pair : pairs)
        for (const auto& name : {wooferResultName (pair), monitorResultName (pair)})
        {
            // The first problem ends the check, so the user reads about one file at a time: pairs
            // in their order, the woofer's file before the monitor's.
            const auto problem = checkResultFile (folder.getChildFile (name));
            if (problem.isNotEmpty())
                return problem;
        }

    return {};
}

void WooferSystemOptimisation::runLocal (CalibrationJobProgress& progress)
{
    holder->setStatus (TRANS ("Optimizing... "));

    OptimiserProcess process;
    if (!process.startWooferOptimiser (settings.calibrationFolder))
    {
        fail (TRANS ("The woofer-system optimiser could not be started."));
        return;
    }

    // Turns the read interval into a number of polls: a poll every 100 ms would give 1000 / 100 =
    // 10. The lower bound of 1 keeps the modulo below from dividing by zero should the poll
    // interval ever exceed the read interval.
    const int pollsPerRead = juce::jmax (1, progressReadIntervalMs / OptimiserProcess::pollIntervalMs);
    int polls = 0;
    const auto outcome = process.waitForExit (localRunLimitMs,
                                              [&]
                                              {
                                                  // Counting from 0 makes the first poll read the file
                                                  // at once, then every pollsPerRead polls.
                                                  if (polls++ % pollsPerRead == 0)
                                                      readLocalProgressFile();
                                                  return cancelRequested.load() || progress.shouldStop();
                                              });
    // Logged before the outcome is looked at, so the program's last words are kept for cancelled
    // and failed runs too.
    if (const auto tail = process.getOutputTail().getLastCharacters (1024).trim(); tail.isNotEmpty())
        log (tail);

    // Must come before the switch: a program stopped by a cancel would otherwise be reported to
    // the user as crashed or unfinished.
    if (cancelRequested || progress.shouldStop())
        return;

    switch (outcome)
    {
    case OptimiserProcess::Outcome::exited:
        // Only an exit with code 0 leaves the switch and goes on to the result files; each other
        // outcome ends in fail().
        if (process.getExitCode() != 0)
        {
            fail (TRANS ("The woofer-system optimiser failed with the exit code") + " " +
                  juce::String (process.getExitCode()) + ".");
            return;
        }
        break;
    case OptimiserProcess::Outcome::crashed:
        fail (TRANS ("The woofer-system optimiser crashed."));
        return;
    case OptimiserProcess::Outcome::notStarted:
    case OptimiserProcess::Outcome::running:
    case OptimiserProcess::Outcome::timedOut:
        fail (TRANS ("The woofer-system optimiser did not finish."));
        return;
    }

    // The last read during the wait may be almost a whole interval old, so the file is read once
    // more to show the final step.
    readLocalProgressFile();
    finishWithResults (TRANS ("The woofer-system optimiser reported an error."));
}

void WooferSystemOptimisation::finishWithResults (const juce::String& errorFileReason)
{
    const auto problem = checkResults (settings.calibrationFolder, settings.pairs);

    // The result files are judged first, so a missing one gives the more precise reason. When all
    // are readable, the mere presence of an error file, even an empty one, still makes the run a
    // failure.
    if (problem.isNotEmpty())
        fail (problem);
    else if (settings.calibrationFolder.getChildFile (errorFileName).existsAsFile())
        fail (errorFileReason);
    else
        result = Result::succeeded;
}

juce::String WooferSystemOptimisation::cloudStageText (CloudCalibrationSequence::Stage stage)
{
    // The room calibration's lines, but for the two that name this service.
    if (stage == CloudCalibrationSequence::Stage::uploading)
        return TRANS ("Uploading measurement data to Korvan Cloud...");

    if (stage == CloudCalibrationSequence::Stage::running)
        return TRANS ("BassWeld is running in the Korvan Cloud...");

    return RoomOptimisationProgress::cloudStageText (stage);
}

void WooferSystemOptimisation::runCloud()
{
    if (cancelRequested)
        return;

    // A null target is treated like a server that does not answer. A cancel during the request may
    // end here as a failure as well, which run() then replaces with cancelled.
    if (target == nullptr || !target->checkCloudServer (JobStop (cancelRequested)))
    {
        fail (TRANS ("The cloud server does not answer. Please check the internet connection and try again."));
        return;
    }

    holder->setProgress (0.0);

    auto client = std::make_unique<CloudBassWeld> (target->makeCloudContext(), this);
    client->param1 = juce::String (settings.measurementCount);
    // The service receives the mode counted from 1, so the indices 0 to 4 go out as "1" to "5".
    // The count above goes out as it is: "4" for two measured pairs.
    client->param2 = juce::String (settings.modeIndex + 1);

    const auto outcome = sequence.run (std::move (client));

    if (outcome.cancelled || cancelRequested)
        return;

    if (!outcome.succeeded)
    {
        // The sequence's error text is preferred; when it is blank, the general sentence with the
        // last result stands in. fail() may still put the error file's text in place of either.
        fail (outcome.errorText.trim().isNotEmpty()
                  ? outcome.errorText.trim()
                  : TRANS ("The cloud calibration did not finish:") + " " + outcome.lastResult);
        return;
    }

    finishWithResults (TRANS ("The cloud calibration reported an error."));
}
