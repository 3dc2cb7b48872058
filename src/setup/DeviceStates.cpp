// Device states: system mute of every device, solo and mute of single devices, the LED state.
// Setting a state refreshes the device's picture, which sends the device its mute and LED frame.

#include "setup/DeviceStates.h"

#include "setup/SystemSetup.h"

#include "network/KNetAdapterNode.h"

#include <algorithm>

namespace
{
bool isInActiveGroup (const KNetDevice& device)
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}

void send (const DeviceStates::Exchange& exchange)
{
    if (exchange != nullptr)
        exchange();
}
} // namespace

void DeviceStates::refreshAllImagesLater (std::vector<KNetDevice::Indication>& indications)
{
    for (auto* device : setup.getDevices())
        indications.push_back (device->updateImageNameLater());
}

void DeviceStates::refreshDeviceImages (const std::vector<KNetDevice*>& list)
{
    for (auto* device : list)
        if (device != nullptr)
            device->updateImageName();
}

DeviceStates::Exchange DeviceStates::sending (std::vector<KNetDevice::Indication> indications)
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

KNetDevice::Indication DeviceStates::setStateLater (KNetDevice& device, const juce::String& state)
{
    // While the whole system is muted, a solo must not unmute its device: the state is stored
    // without its frame (and the device keeps its model for every reader meanwhile).
    if (!allMuted)
        return device.setLayoutStateLater (state);

    device.storeLayoutState (state);
    return {};
}

void DeviceStates::muteAll (bool on)
{
    send (muteAllLater (on));
}

DeviceStates::Exchange DeviceStates::muteAllLater (bool on)
{
    if (setup.getGroupCount() == 0)
        return {};

    allMuted = on;

    // The states change under the caller's lock; the adapter's mute and the indications they call
    // for go out without it, in this order.
    std::vector<KNetDevice::Indication> indications;
    indications.reserve (2 * static_cast<size_t> (setup.getNumDevices()));

    for (auto* device : setup.getDevices())
        indications.push_back (device->setLayoutStateLater (on ? DeviceStateCode::muted : DeviceStateCode::normal));

    refreshAllImagesLater (indications);

    return [adapter = setup.getAdapterNode(), on, lights = sending (std::move (indications))]
    {
        if (adapter != nullptr && adapter->isOnline())
            adapter->setMuteAll (on);

        if (lights != nullptr)
            lights();
    };
}

void DeviceStates::storeNormalStates()
{
    for (auto* device : setup.getDevices())
        device->storeLayoutState (DeviceStateCode::normal);
}

DeviceStates::Exchange DeviceStates::setDeviceStatesLater (KNetDevice* target, bool on, bool exclusive,
                                                           const char* targetOn, const char* others)
{
    std::vector<KNetDevice::Indication> indications;

    for (auto* device : setup.getDevices())
    {
        if (!isInActiveGroup (*device))
            indications.push_back (setStateLater (*device, stateGroupOffSolo));
        else if (device == target)
            indications.push_back (setStateLater (*device, on ? targetOn : DeviceStateCode::normal));
        else if (exclusive || device->getLayoutState() == DeviceStateCode::normal)
            indications.push_back (setStateLater (*device, others));
    }

    if (!allMuted)
        refreshAllImagesLater (indications);

    return sending (std::move (indications));
}

void DeviceStates::soloDevice (KNetDevice* target, bool on, bool exclusive)
{
    send (soloDeviceLater (target, on, exclusive));
}

DeviceStates::Exchange DeviceStates::soloDeviceLater (KNetDevice* target, bool on, bool exclusive)
{
    return setDeviceStatesLater (target, on, exclusive, DeviceStateCode::soloed, DeviceStateCode::muted);
}

void DeviceStates::muteDevice (KNetDevice* target, bool on, bool exclusive)
{
    send (muteDeviceLater (target, on, exclusive));
}

DeviceStates::Exchange DeviceStates::muteDeviceLater (KNetDevice* target, bool on, bool exclusive)
{
    return setDeviceStatesLater (target, on, exclusive, DeviceStateCode::muted, DeviceStateCode::soloed);
}

void DeviceStates::clearSoloMute()
{
    send (clearSoloMuteLater());
}

DeviceStates::Exchange DeviceStates::clearSoloMuteLater()
{
    std::vector<KNetDevice::Indication> indications;

    for (auto* device : setup.getDevices())
        if (isInActiveGroup (*device))
            indications.push_back (setStateLater (*device, DeviceStateCode::normal));

    if (!allMuted)
        refreshAllImagesLater (indications);

    return sending (std::move (indications));
}

void DeviceStates::setLedState (int ledOff)
{
    setup.getSettings().ledOff = ledOff;

    for (auto* device : setup.getDevices())
    {
        device->setIndicatorMode (ledOff);
        device->updateImageName();
    }
}
