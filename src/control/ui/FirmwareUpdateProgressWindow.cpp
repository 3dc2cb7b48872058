/*
 * Runs one firmware update behind a progress window and tells the user how it ended. A launch
 * function creates the window on the heap and starts its thread; run() executes the job, which
 * gets this window to report its steps and failure to and to ask whether it should stop.
 * threadComplete() then builds the final message from what was recorded, shows it and deletes the
 * window. The texts and the progress value are shared between threads, so textLock guards them.
 */
#include "control/ui/FirmwareUpdateProgressWindow.h"

#include "platform/JobLog.h"

#include "platform/PromptService.h"
#include "platform/Sleeper.h"

namespace
{
// JUCE's progress bars show activity without a known end for a value outside 0 to 1.
constexpr double movingBar = -1.0;
// Kept in English because describeOutcome() compares the recorded step with it.
const char* const updatingText = "Updating firmware!";
const char* const almostDoneText = "Almost done...";
} // namespace

// The other constructors end up here, with the job already made. The prompt service is kept by
// reference and used when the thread has finished, so it has to outlive the window. A null sleeper
// selects the interruptible wait in pause().
FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation::Job updateJob,
                                                            const juce::String& serial, PromptService& promptsToUse,
                                                            Sleeper* sleeperToUse)
    : JobProgressWindow (TRANS ("Firmware update"), true, false, stopTimeoutMs), job (std::move (updateJob)),
      deviceSerial (serial), prompts (promptsToUse), sleeper (sleeperToUse)
{
    showStatus ("Preparing...");
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation& firmware, const juce::String& serial,
                                                            PromptService& promptsToUse, Sleeper* sleeperToUse)
    : FirmwareUpdateProgressWindow (firmware.updateOfDevice (serial), serial, promptsToUse, sleeperToUse)
{
    // An empty serial is what the adapter's constructor passes on, so a device update must name
    // its device.
    jassert (serial.isNotEmpty());
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation& firmware, PromptService& promptsToUse,
                                                            Sleeper* sleeperToUse)
    : FirmwareUpdateProgressWindow (firmware.updateOfAdapter(), {}, promptsToUse, sleeperToUse)
{
}

FirmwareUpdateProgressWindow::~FirmwareUpdateProgressWindow()
{
    stopAndJoin(); // the work uses the job and the texts, which go with this window
}

void FirmwareUpdateProgressWindow::launchForDevice (FirmwareOperation& firmware, const juce::String& serial,
                                                    PromptService& prompts)
{
    (new FirmwareUpdateProgressWindow (firmware, serial, prompts))->launchThread(); // deletes itself
}

void FirmwareUpdateProgressWindow::launchForAdapter (FirmwareOperation& firmware, PromptService& prompts)
{
    (new FirmwareUpdateProgressWindow (firmware, prompts))->launchThread(); // deletes itself
}

// An empty job counts as a failed update; with no reason recorded, the final message then says
// that the update could not be started.
void FirmwareUpdateProgressWindow::run()
{
    JobLog::started (getTitle());
    showStatus (updatingText);
    showProgress (movingBar);

    // The operation sets the busy flag, runs the update and clears the flag once the node had
    // time to restart; the update's own steps show meanwhile.
    success = job != nullptr && job (*this);

    {
        // Saved before the next showStatus overwrites stepText; without this copy a failure
        // message would name "Almost done..." as the step that failed.
        const std::lock_guard<std::mutex> l (textLock);
        lastStepText = stepText;
    }

    showStatus (almostDoneText);
    showProgress (movingBar);

    if (!isStopRequested()) // a quit waits for the update, not for this last second
        pause (finishingMs);

    // The bar ends full after a failure too; only success tells the two apart.
    showProgress (1.0);
}

void FirmwareUpdateProgressWindow::pause (int milliseconds)
{
    if (sleeper != nullptr)
        sleeper->sleepMs (milliseconds);
    else
        waitUnlessStopped (milliseconds);
}

// stopHeeded is set only when the caller has been told to stop. A request that comes after the
// last call here leaves it false, because nothing acted on it.
bool FirmwareUpdateProgressWindow::shouldStop() const
{
    // An update that is told to stop ends there: the answer is what it heeded.
    if (!isStopRequested())
        return false;

    stopHeeded = true;
    return true;
}

// The order of the cases matters. An update that succeeded is reported as such even if a stop was
// asked for, and a stop counts as an abort only if the update had not begun; one that broke off
// later gets the full failure message. The getters used here lock textLock themselves, so the
// caller must not hold it.
FirmwareUpdateProgressWindow::Outcome FirmwareUpdateProgressWindow::describeOutcome (bool stopAsked) const
{
    if (success)
        return {false, TRANS ("Firmware Update"), TRANS ("Firmware update completed.")};

    if (stopAsked && stoppedBeforeItBegan())
        return {true, TRANS ("Progress Window"),
                TRANS ("Firmware update aborted!") + "\n" +
                    TRANS ("The program is closing: the update was stopped before it began.")};

    // The updater's step and reason are kept in English and shown translated.
    juce::StringArray lines{TRANS ("Firmware update failed.")};
    const auto step = getLastStepText();

    // If the step is still updatingText, the job reported none of its own, and the line is left
    // out.
    if (step.isNotEmpty() && step != updatingText)
        lines.add (TRANS ("Step:") + " " + juce::translate (step));

    const auto reason = getFailureReason();
    lines.add (TRANS ("Reason:") + " " +
               (reason.isNotEmpty() ? juce::translate (reason) : TRANS ("The update could not be started.")));
    lines.add ({});

    // A default File means that no copy was recorded; the advice then concerns power and network
    // instead of the kept file.
    if (const auto copy = getStoredSettingsCopy(); copy != juce::File())
    {
        lines.add (TRANS ("The stored settings of the loudspeaker are kept in this file until an update writes "
                          "them back:"));
        lines.add (copy.getFullPathName());
        lines.add (TRANS ("Run the update again."));
    }
    else
    {
        lines.add (TRANS ("Check the power and the network connections, then run the update again."));
    }

    return {true, TRANS ("Firmware Update"), lines.joinIntoString ("\n")};
}

// The window must have been created with new, as the launch functions do. Deleting it has to stay
// the last statement, since no member may be used afterwards.
void FirmwareUpdateProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto outcome = describeOutcome (userPressedCancel);
    const bool stopped = userPressedCancel && !succeeded() && stoppedBeforeItBegan();
    JobLog::ended (getTitle(), success ? "succeeded" : stopped ? "cancelled" : "failed");
    prompts.inform (outcome.warning ? PromptService::Icon::warning : PromptService::Icon::info, outcome.title,
                    outcome.message);
    delete this;
}

void FirmwareUpdateProgressWindow::showProgress (double fraction)
{
    {
        const std::lock_guard<std::mutex> l (textLock);
        progressValue = fraction;
    }
    // Called after textLock is released, so the base class never runs under it; a std::mutex
    // cannot be locked again by the thread that holds it.
    setProgress (fraction);
}

void FirmwareUpdateProgressWindow::showStatus (const juce::String& text)
{
    // The update's steps and reasons come in English, as they go to the log.
    const auto shown = juce::translate (text);
    {
        const std::lock_guard<std::mutex> l (textLock);
        statusText = shown;
        stepText = text;
    }
    setStatusMessage (shown);
}

// Leaves stepText alone, so the step during which the failure occurred can still be named beside
// the reason.
void FirmwareUpdateProgressWindow::showFailure (const juce::String& reason, const juce::File& copy)
{
    const auto shown = juce::translate (reason);
    {
        const std::lock_guard<std::mutex> l (textLock);
        statusText = shown;
        failureReason = reason;
        storedSettingsCopy = copy;
    }
    setStatusMessage (shown);
}

juce::String FirmwareUpdateProgressWindow::getStatusText() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return statusText;
}

double FirmwareUpdateProgressWindow::getProgressValue() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return progressValue;
}

// Empty until run() has finished the job; the step in progress is not given here.
juce::String FirmwareUpdateProgressWindow::getLastStepText() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return lastStepText;
}

juce::String FirmwareUpdateProgressWindow::getFailureReason() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return failureReason;
}

juce::File FirmwareUpdateProgressWindow::getStoredSettingsCopy() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return storedSettingsCopy;
}
