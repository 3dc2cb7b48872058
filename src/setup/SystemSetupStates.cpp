// Device states: system mute of every device, solo and mute of single devices, the LED state.
// Setting a state refreshes the device's picture, which sends the device its mute and LED frame.

#include "setup/SystemSetup.h"

#include "network/KNetAdapterNode.h"

bool SystemSetup::isInActiveGroup (const KNetDevice& device) const
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}

void SystemSetup::refreshAllImages()
{
    for (auto& device : devices)
        device->updateImageName();
}

void SystemSetup::refreshDeviceImages (const std::vector<KNetDevice*>& list)
{
    for (auto* device : list)
        if (device != nullptr)
            device->updateImageName();
}

void SystemSetup::setState (KNetDevice& device, const juce::String& state)
{
    // While the whole system is muted, a solo must not unmute its device: the state is stored
    // without its frame (and the device keeps its model for every reader meanwhile).
    if (allMuted)
        device.storeLayoutState (state);
    else
        device.setLayoutState (state);
}

void SystemSetup::muteAll (bool on)
{
    if (groups.empty())
        return;

    allMuted = on;

    // The states change under the caller's lock; the adapter's mute and the indications they call
    // for go out without it, in the same order.
    std::vector<KNetDevice::Indication> indications;
    indications.reserve (2 * devices.size());

    for (auto& device : devices)
        indications.push_back (device->setLayoutStateLater (on ? KNetDevice::stateMuted : KNetDevice::stateNormal));

    for (auto& device : devices)
        indications.push_back (device->updateImageNameLater());

    exchangeOutsideLock (
        [this, on, &indications]
        {
            if (adapterNode != nullptr && adapterNode->isOnline())
                adapterNode->setMuteAll (on);

            for (const auto& indication : indications)
                KNetDevice::sendIndication (indication);
        });
}

void SystemSetup::storeNormalStates()
{
    for (auto& device : devices)
        device->storeLayoutState (KNetDevice::stateNormal);
}

void SystemSetup::setDeviceStates (KNetDevice* target, bool on, bool exclusive, const char* targetOn,
                                   const char* others)
{
    for (auto& device : devices)
    {
        if (!isInActiveGroup (*device))
            setState (*device, stateGroupOffSolo);
        else if (device.get() == target)
            setState (*device, on ? targetOn : KNetDevice::stateNormal);
        else if (exclusive || device->getLayoutState() == KNetDevice::stateNormal)
            setState (*device, others);
    }

    if (!allMuted)
        refreshAllImages();
}

void SystemSetup::soloDevice (KNetDevice* target, bool on, bool exclusive)
{
    setDeviceStates (target, on, exclusive, KNetDevice::stateSoloed, KNetDevice::stateMuted);
}

void SystemSetup::muteDevice (KNetDevice* target, bool on, bool exclusive)
{
    setDeviceStates (target, on, exclusive, KNetDevice::stateMuted, KNetDevice::stateSoloed);
}

void SystemSetup::clearSoloMute()
{
    for (auto& device : devices)
        if (isInActiveGroup (*device))
            setState (*device, KNetDevice::stateNormal);

    if (!allMuted)
        refreshAllImages();
}

void SystemSetup::setLedState (int ledOff)
{
    settings.ledOff = ledOff;

    for (auto& device : devices)
    {
        device->setIndicatorMode (ledOff);
        device->updateImageName();
    }
}
