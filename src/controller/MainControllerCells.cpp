// What the grid's cells and the main view change on the setup, by serial text: the controller
// finds the record under the state lock, so no page keeps a pointer into the setup.

#include "controller/MainController.h"

namespace
{
KNetDevice* findBySerialText (SystemSetup& setup, const juce::String& serial)
{
    for (int i = 0; i < setup.getNumDevices(); ++i)
        if (auto* device = setup.getDevice (i); device != nullptr && device->getDisplayModelName() == serial)
            return device;

    return nullptr;
}
} // namespace

void MainController::soloDevice (const juce::String& serial, bool exclusive)
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup != nullptr)
        if (auto* device = findBySerialText (*setup, serial))
            setup->soloDevice (device, true, exclusive);
}

void MainController::muteDevice (const juce::String& serial, bool exclusive)
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup != nullptr)
        if (auto* device = findBySerialText (*setup, serial))
            setup->muteDevice (device, true, exclusive);
}

void MainController::clearSoloMute()
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup != nullptr)
        setup->clearSoloMute();
}

void MainController::setReferenceLevelActive (bool on)
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup != nullptr)
        setup->setReferenceLevelActive (on);
}

KNetDevice* MainController::findDeviceBySerialText (const juce::String& serial)
{
    std::lock_guard<StateLock> state (stateLock);
    return setup != nullptr ? findBySerialText (*setup, serial) : nullptr;
}
