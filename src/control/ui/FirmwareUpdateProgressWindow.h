#pragma once

#include "firmware/FirmwareProgressSink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The progress window of a firmware update: runs the update it is given in its own thread, shows
    its steps and progress, reports the outcome and deletes itself. The update comes from the
    controller's firmware operation (FirmwareOperation), which keeps the adapter's firmware-busy
    flag set while it runs. Start it with launch(). */
class FirmwareUpdateProgressWindow final : public juce::ThreadWithProgressWindow, public FirmwareProgressSink
{
public:
    /** The update itself, run on the window's thread: true when it succeeded. */
    using Job = std::function<bool (FirmwareProgressSink&)>;

    FirmwareUpdateProgressWindow (const juce::String& title, Job job);

    /** Creates the window for the update and starts it; it deletes itself when done. */
    static void launch (Job job);

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void showProgress (double progress) override { setProgress (progress); }
    void showStatus (const juce::String& message) override { setStatusMessage (message); }

    bool succeeded() const { return success.load(); }

private:
    Job job;
    std::atomic<bool> success{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressWindow)
};
