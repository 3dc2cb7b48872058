#include "control/ui/FirmwareUpdateProgressWindow.h"

#include "app/ui/Utils.h"
#include "platform/PromptService.h"
#include "platform/Sleeper.h"

namespace
{
constexpr double movingBar = -1.0;
const char* const updatingText = "Updating firmware!";
const char* const almostDoneText = "Almost done...";
} // namespace

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation::Job updateJob,
                                                            const juce::String& serial, PromptService& promptsToUse,
                                                            Sleeper* sleeperToUse)
    : juce::ThreadWithProgressWindow ("Firmware update", true, false, stopTimeoutMs, {}, Utils::PlacementWindow()),
      job (std::move (updateJob)), deviceSerial (serial), prompts (promptsToUse), sleeper (sleeperToUse)
{
    showStatus (TRANS ("Preparing..."));
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation& firmware, const juce::String& serial,
                                                            PromptService& promptsToUse, Sleeper* sleeperToUse)
    : FirmwareUpdateProgressWindow (firmware.updateOfDevice (serial), serial, promptsToUse, sleeperToUse)
{
    jassert (serial.isNotEmpty());
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (FirmwareOperation& firmware, PromptService& promptsToUse,
                                                            Sleeper* sleeperToUse)
    : FirmwareUpdateProgressWindow (firmware.updateOfAdapter(), {}, promptsToUse, sleeperToUse)
{
}

FirmwareUpdateProgressWindow::~FirmwareUpdateProgressWindow() = default;

void FirmwareUpdateProgressWindow::launchForDevice (FirmwareOperation& firmware, const juce::String& serial,
                                                    PromptService& prompts)
{
    (new FirmwareUpdateProgressWindow (firmware, serial, prompts))->launchThread(); // deletes itself
}

void FirmwareUpdateProgressWindow::launchForAdapter (FirmwareOperation& firmware, PromptService& prompts)
{
    (new FirmwareUpdateProgressWindow (firmware, prompts))->launchThread(); // deletes itself
}

void FirmwareUpdateProgressWindow::run()
{
    showStatus (updatingText);
    showProgress (movingBar);

    // The operation sets the busy flag, runs the update and clears the flag once the node had
    // time to restart; the update's own steps show meanwhile.
    success = job != nullptr && job (*this) && !threadShouldExit();

    {
        const std::lock_guard<std::mutex> l (textLock);
        lastStepText = statusText;
    }

    showStatus (almostDoneText);
    showProgress (movingBar);
    pause (finishingMs);
    showProgress (1.0);
}

void FirmwareUpdateProgressWindow::pause (int milliseconds)
{
    if (sleeper != nullptr)
        sleeper->sleepMs (milliseconds);
    else
        juce::Thread::wait (milliseconds);
}

FirmwareUpdateProgressWindow::Outcome FirmwareUpdateProgressWindow::describeOutcome (bool cancelled) const
{
    if (cancelled)
        return {true, TRANS ("Progress Window"), TRANS ("Firmware update aborted!")};

    if (success)
        return {false, TRANS ("Firmware Update"), TRANS ("Firmware update completed.")};

    juce::String message = TRANS ("Firmware update failed.");
    const auto step = getLastStepText();

    // The updater's step (a reason the update gives) is kept in English and shown translated.
    if (step.isNotEmpty() && step != updatingText)
        message << "\n" << juce::translate (step);

    return {true, TRANS ("Firmware Update"), message};
}

void FirmwareUpdateProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto outcome = describeOutcome (userPressedCancel);
    prompts.inform (outcome.warning ? PromptService::Icon::warning : PromptService::Icon::info, outcome.title,
                    outcome.message);
    delete this;
}

void FirmwareUpdateProgressWindow::showProgress (double progress)
{
    {
        const std::lock_guard<std::mutex> l (textLock);
        progressValue = progress;
    }
    setProgress (progress);
}

void FirmwareUpdateProgressWindow::showStatus (const juce::String& message)
{
    {
        const std::lock_guard<std::mutex> l (textLock);
        statusText = message;
    }
    setStatusMessage (juce::translate (message));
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

juce::String FirmwareUpdateProgressWindow::getLastStepText() const
{
    const std::lock_guard<std::mutex> l (textLock);
    return lastStepText;
}
