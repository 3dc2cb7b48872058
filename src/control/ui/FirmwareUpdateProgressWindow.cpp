#include "control/ui/FirmwareUpdateProgressWindow.h"

#include "devices/record/KNetDevice.h"
#include "network/KNetAdapterNode.h"

namespace
{
constexpr int cancelTimeoutMs = 10000;
} // namespace

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (KNetDevice* device, KNetAdapterNode* adapterNode)
    : FirmwareUpdateProgressWindow (TRANS ("Firmware update"), adapterNode,
                                    [device] (FirmwareProgressSink& sink)
                                    { return device != nullptr && device->startFirmwareUpdate (&sink); })
{
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (const juce::String& title, KNetAdapterNode* adapterNode,
                                                            Job updateJob)
    : juce::ThreadWithProgressWindow (title, true, false, cancelTimeoutMs), adapter (adapterNode),
      job (std::move (updateJob))
{
}

void FirmwareUpdateProgressWindow::launch (KNetDevice* device, KNetAdapterNode* adapter)
{
    auto* window = new FirmwareUpdateProgressWindow (device, adapter); // deletes itself in threadComplete
    window->launchThread (juce::Thread::Priority::normal);
}

void FirmwareUpdateProgressWindow::run()
{
    if (adapter != nullptr)
        adapter->setFirmwareBusy (true);

    success = job != nullptr && job (*this);

    if (adapter != nullptr)
        adapter->setFirmwareBusy (false);
}

void FirmwareUpdateProgressWindow::threadComplete (bool)
{
    juce::AlertWindow::showMessageBoxAsync (
        success ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon, TRANS ("Firmware update"),
        success ? TRANS ("Firmware update completed.") : TRANS ("Firmware update failed."));
    delete this;
}
