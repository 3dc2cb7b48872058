#include "control/ui/FirmwareUpdateProgressWindow.h"

namespace
{
constexpr int cancelTimeoutMs = 10000;
} // namespace

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (const juce::String& title, Job updateJob)
    : juce::ThreadWithProgressWindow (title, true, false, cancelTimeoutMs), job (std::move (updateJob))
{
}

void FirmwareUpdateProgressWindow::launch (Job job)
{
    auto* window = new FirmwareUpdateProgressWindow (TRANS ("Firmware update"), std::move (job)); // deletes itself
    window->launchThread (juce::Thread::Priority::normal);
}

void FirmwareUpdateProgressWindow::run()
{
    success = job != nullptr && job (*this);
}

void FirmwareUpdateProgressWindow::threadComplete (bool)
{
    juce::AlertWindow::showMessageBoxAsync (
        success ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon, TRANS ("Firmware update"),
        success ? TRANS ("Firmware update completed.") : TRANS ("Firmware update failed."));
    delete this;
}
