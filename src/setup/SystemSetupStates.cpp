// Device states: system mute of every device, solo and mute of single devices, the LED state.
// Setting a state refreshes the device's picture, which sends the device its mute and LED frame.

#include "setup/SystemSetup.h"

#include "network/KNetAdapterNode.h"

#include <algorithm>

bool SystemSetup::isInActiveGroup (const KNetDevice& device) const
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}

void SystemSetup::refreshAllImagesLater (std::vector<KNetDevice::Indication>& indications)
{
    for (auto& device : devices)
        indications.push_back (device->updateImageNameLater());
}

void SystemSetup::refreshDeviceImages (const std::vector<KNetDevice*>& list)
{
    for (auto* device : list)
        if (device != nullptr)
            device->updateImageName();
}

SystemSetup::Exchange SystemSetup::sending (std::vector<KNetDevice::Indication> indications)
{
    // Devices offline, out of order or without a model show nothing: then nothing is to be sent.
    indications.erase (std::remove_if (indications.begin(), indications.end(),
                                       [] (const KNetDevice::Indication& i) { return i.model == nullptr; }),
                       indications.end());

    if (indications.empty())
        return {};

    return [indications = std::move (indications)]
    {
        for (const auto& indication : indications)
            KNetDevice::sendIndication (indication);
    };
}

KNetDevice::Indication SystemSetup::setStateLater (KNetDevice& device, const juce::String& state)
{
    // While the whole system is muted, a solo must not unmute its device: the state is stored
    // without its frame (and the device keeps its model for every reader meanwhile).
    if (!allMuted)
        return device.setLayoutStateLater (state);

    device.storeLayoutState (state);
    return {};
}

void SystemSetup::muteAll (bool on)
{
    send (muteAllLater (on));
}

SystemSetup::Exchange SystemSetup::muteAllLater (bool on)
{
    if (groups.empty())
        return {};

    allMuted = on;

    // The states change under the caller's lock; the adapter's mute and the indications they call
    // for go out without it, in this order.
    std::vector<KNetDevice::Indication> indications;
    indications.reserve (2 * devices.size());

    for (auto& device : devices)
        indications.push_back (device->setLayoutStateLater (on ? DeviceStateCode::muted : DeviceStateCode::normal));

    refreshAllImagesLater (indications);

    return [adapter = adapterNode, on, lights = sending (std::move (indications))]
    {
        if (adapter != nullptr && adapter->isOnline())
            adapter->setMuteAll (on);

        if (lights != nullptr)
            lights();
    };
}

void SystemSetup::storeNormalStates()
{
    for (auto& device : devices)
        device->storeLayoutState (DeviceStateCode::normal);
}

SystemSetup::Exchange SystemSetup::setDeviceStatesLater (KNetDevice* target, bool on, bool exclusive,
                                                         const char* targetOn, const char* others)
{
    std::vector<KNetDevice::Indication> indications;

    for (auto& device : devices)
    {
        if (!isInActiveGroup (*device))
            indications.push_back (setStateLater (*device, stateGroupOffSolo));
        else if (device.get() == target)
            indications.push_back (setStateLater (*device, on ? targetOn : DeviceStateCode::normal));
        else if (exclusive || device->getLayoutState() == DeviceStateCode::normal)
            indications.push_back (setStateLater (*device, others));
    }

    if (!allMuted)
        refreshAllImagesLater (indications);

    return sending (std::move (indications));
}

void SystemSetup::soloDevice (KNetDevice* target, bool on, bool exclusive)
{
    send (soloDeviceLater (target, on, exclusive));
}

SystemSetup::Exchange SystemSetup::soloDeviceLater (KNetDevice* target, bool on, bool exclusive)
{
    return setDeviceStatesLater (target, on, exclusive, DeviceStateCode::soloed, DeviceStateCode::muted);
}

void SystemSetup::muteDevice (KNetDevice* target, bool on, bool exclusive)
{
    send (muteDeviceLater (target, on, exclusive));
}

SystemSetup::Exchange SystemSetup::muteDeviceLater (KNetDevice* target, bool on, bool exclusive)
{
    return setDeviceStatesLater (target, on, exclusive, DeviceStateCode::muted, DeviceStateCode::soloed);
}

void SystemSetup::clearSoloMute()
{
    send (clearSoloMuteLater());
}

SystemSetup::Exchange SystemSetup::clearSoloMuteLater()
{
    std::vector<KNetDevice::Indication> indications;

    for (auto& device : devices)
        if (isInActiveGroup (*device))
            indications.push_back (setStateLater (*device, DeviceStateCode::normal));

    if (!allMuted)
        refreshAllImagesLater (indications);

    return sending (std::move (indications));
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
