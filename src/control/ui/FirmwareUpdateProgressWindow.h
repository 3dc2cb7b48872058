#pragma once

#include "controller/FirmwareOperation.h"
#include "firmware/FirmwareProgressSink.h"
#include "ui/JobProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

class PromptService;
class Sleeper;

/** The modal progress window in which a firmware update runs, for a device (named by its serial
    text) or for the adapter. Its work shows "Updating firmware!" with a moving bar, runs the
    update through the controller's firmware operation (which keeps supervision away with the
    adapter's firmware-busy flag until the node had time to restart), shows "Almost done...", waits
    a second more and ends with the update's true outcome in a message box; then the window
    deletes itself.

    There is no cancel button. A stop asked for (a quit) is seen by the update only before it
    sends its first request (shouldStop): once the node's flash is being written the update runs to
    its end, since a node left halfway has no working firmware; the quit waits for it (the window's
    job protects its device). Create it with new and call launchThread(), or use the launch
    functions. */
class FirmwareUpdateProgressWindow final : public JobProgressWindow, public FirmwareProgressSink
{
public:
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int finishingMs = 1000; ///< after "Almost done..."

    /** The device form: the update of the device of this serial text. `sleeper` times the last
        second (nullptr: the window's own wait, which a stop request cuts short). */
    FirmwareUpdateProgressWindow (FirmwareOperation& firmware, const juce::String& deviceSerial, PromptService& prompts,
                                  Sleeper* sleeper = nullptr);

    /** The adapter form. */
    FirmwareUpdateProgressWindow (FirmwareOperation& firmware, PromptService& prompts, Sleeper* sleeper = nullptr);

    ~FirmwareUpdateProgressWindow() override;

    /** Create the window of that form, launch its work; it deletes itself when done. */
    static void launchForDevice (FirmwareOperation& firmware, const juce::String& deviceSerial, PromptService& prompts);
    static void launchForAdapter (FirmwareOperation& firmware, PromptService& prompts);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    void showProgress (double progress) override;
    void showStatus (const juce::String& message) override;
    void showFailure (const juce::String& reason, const juce::File& storedSettingsCopy) override;
    bool shouldStop() const override;

    /** What the window shows now (translated); the step the update showed last before the window
        took over and why it failed (empty while it did not say), both in English as the update
        said them; the file that keeps the device's stored settings after a failed first-generation
        update (none otherwise). */
    juce::String getStatusText() const;
    double getProgressValue() const;
    juce::String getLastStepText() const;
    juce::String getFailureReason() const;
    juce::File getStoredSettingsCopy() const;

    bool isAdapterForm() const { return deviceSerial.isEmpty(); }
    bool succeeded() const { return success.load(); }

    /** True once the update ended where it was told to stop (shouldStop answered true, which an
        update asks only before its first request): it changed nothing. */
    bool stoppedBeforeItBegan() const { return stopHeeded.load(); }

    /** The report of threadComplete: its title and message and whether it warns. `stopAsked`: a
        stop was asked for while the update ran (the program is closing). An update that succeeded
        although a stop was asked for (it had begun to flash) is reported completed; one that the
        stop ended before it began is reported aborted, by the closing program. Any other end is a
        failure, whatever was asked meanwhile: it says the step the update was at, the reason, and
        what the user can do: run the update again, after a first-generation update with the file
        that keeps the device's stored settings. */
    struct Outcome
    {
        bool warning = false;
        juce::String title, message;
    };
    Outcome describeOutcome (bool cancelled) const;

private:
    bool protectsDevice() const override { return true; }

    FirmwareUpdateProgressWindow (FirmwareOperation::Job job, const juce::String& deviceSerial, PromptService& prompts,
                                  Sleeper* sleeper);

    void pause (int milliseconds);

    FirmwareOperation::Job job;
    const juce::String deviceSerial;
    PromptService& prompts;
    Sleeper* sleeper;
    std::atomic<bool> success{false};
    mutable std::atomic<bool> stopHeeded{false};

    mutable std::mutex textLock;
    juce::String statusText, stepText, lastStepText, failureReason;
    juce::File storedSettingsCopy;
    double progressValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressWindow)
};
