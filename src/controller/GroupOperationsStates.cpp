// What the grid's cells and the main view change on the active group, by serial text: the
// records are found under the state lock, so no page keeps a pointer into the setup.

#include "controller/GroupOperations.h"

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

void GroupOperations::changeSetup (const std::function<void (SystemSetup&)>& change)
{
    std::lock_guard<StateLock> state (context.stateLock);

    if (auto* setup = context.getSetup())
        change (*setup);
}

void GroupOperations::changeDisplayStates (const std::function<void (SystemSetup&)>& change)
{
    changeSetup (change);

    // The views show the states from the snapshot made after this announcement, whoever changed
    // them (a page, a calibration run's completion, a worker).
    context.broadcasters.networkChanged.send();
}

void GroupOperations::soloDevice (const juce::String& serial, bool exclusive)
{
    changeDisplayStates (
        [&] (SystemSetup& setup)
        {
            if (auto* device = findBySerialText (setup, serial))
                setup.soloDevice (device, true, exclusive);
        });
}

void GroupOperations::muteDevice (const juce::String& serial, bool exclusive)
{
    changeDisplayStates (
        [&] (SystemSetup& setup)
        {
            if (auto* device = findBySerialText (setup, serial))
                setup.muteDevice (device, true, exclusive);
        });
}

void GroupOperations::clearSoloMute()
{
    changeDisplayStates ([] (SystemSetup& setup) { setup.clearSoloMute(); });
}

void GroupOperations::setReferenceLevelActive (bool on)
{
    changeSetup ([on] (SystemSetup& setup) { setup.setReferenceLevelActive (on); });
}

void GroupOperations::setDeviceLayoutState (const juce::String& serial, const juce::String& state)
{
    changeDisplayStates (
        [&] (SystemSetup& setup)
        {
            if (auto* device = findBySerialText (setup, serial))
                device->setLayoutState (state);
        });
}

KNetDevice* GroupOperations::findDeviceBySerialText (const juce::String& serial)
{
    std::lock_guard<StateLock> state (context.stateLock);
    auto* setup = context.getSetup();
    return setup != nullptr ? findBySerialText (*setup, serial) : nullptr;
}

bool GroupOperations::isBassManagementActive()
{
    context.stateLock.assertNotHeldByMe ("isBassManagementActive");
    std::lock_guard<StateLock> state (context.stateLock);
    const auto* setup = context.getSetup();
    return setup != nullptr && setup->isBassManagementActive();
}
