#pragma once

#include "firmware/FirmwareProgressSink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KNetAdapterNode;
class KNetDevice;

/** The progress window of a firmware update: runs the update in its own thread, shows its steps
    and progress, keeps the adapter's firmware-busy flag set while it runs (so that supervision
    leaves the network alone), reports the outcome and deletes itself. Start it with launch(). */
class FirmwareUpdateProgressWindow final : public juce::ThreadWithProgressWindow, public FirmwareProgressSink
{
public:
    /** The update itself, run on the window's thread: true when it succeeded. */
    using Job = std::function<bool (FirmwareProgressSink&)>;

    /** The update of a device. */
    FirmwareUpdateProgressWindow (KNetDevice* device, KNetAdapterNode* adapter);

    /** Any update (the adapter's own, or a test's). */
    FirmwareUpdateProgressWindow (const juce::String& title, KNetAdapterNode* adapter, Job job);

    /** Creates the window for the device and starts it; it deletes itself when done. */
    static void launch (KNetDevice* device, KNetAdapterNode* adapter);

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void showProgress (double progress) override { setProgress (progress); }
    void showStatus (const juce::String& message) override { setStatusMessage (message); }

    bool succeeded() const { return success.load(); }

private:
    KNetAdapterNode* adapter = nullptr;
    Job job;
    std::atomic<bool> success{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressWindow)
};
