#include "firmware/AdapterFirmware.h"

#include "network/KNetAdapterNode.h"

AdapterFirmware::AdapterFirmware (KNetAdapterNode& nodeToUpdate, std::unique_ptr<FirmwareUpdaterGen2> updaterToUse)
    : node (nodeToUpdate),
      updater (updaterToUse != nullptr ? std::move (updaterToUse) : std::make_unique<FirmwareUpdaterGen2>())
{
}

int AdapterFirmware::getStatus()
{
    juce::String statusText;
    return getStatus (statusText);
}

int AdapterFirmware::getStatus (juce::String& statusText)
{
    return updater->getFirmwareStatus (node.getVersionText(), statusText);
}

bool AdapterFirmware::startUpdate (FirmwareProgressSink* window)
{
    const auto versionText = node.getVersionText();
    juce::String statusText;
    const int status = updater->getFirmwareStatus (versionText, statusText);

    if (status == FirmwareStatus::noImage && node.isOnline())
        return false;

    juce::String imageName (FirmwareStatus::notAvailableImageName);
    updater->findImageName (versionText, imageName);

    // Only a prepared update counts as started; a failed preparation is reported as such.
    if (!updater->prepare (FirmwareTarget::adapter(), imageName, node.getEngine(), window))
        return false;

    // The update's outcome: only an update that ran and got every acknowledgement succeeded.
    if (!updater->markRunningIfIdle())
        return false;

    updater->runUpdate();
    return !updater->hasFailed();
}
