// What the grid's cells and the main view change on the active group, by serial text: the
// records are found under the state lock, so no page keeps a pointer into the setup.

#include "controller/GroupOperations.h"

void GroupOperations::changeSetup (const std::function<void (SystemSetup&)>& change)
{
    std::lock_guard<StateLock> state (context.stateLock);

    if (auto* setup = context.getSetup())
        change (*setup);
}

void GroupOperations::changeDisplayStates (const juce::String& name,
                                           const std::function<SystemSetup::Exchange (SystemSetup&)>& change)
{
    // The states change at once under the lock; the indications they call for are sent without
    // it, never from the message thread.
    SystemSetup::Exchange requests;
    int generation = 0;
    {
        std::lock_guard<StateLock> state (context.stateLock);

        if (auto* setup = context.getSetup())
            requests = change (*setup);

        generation = context.setupGeneration.load();
    }

    // The views show the states from the snapshot made after this announcement, whoever changed
    // them (a page, a calibration run's completion, a worker).
    context.broadcasters.networkChanged.send();
    context.sendWithoutStateLock (name, generation, std::move (requests));
}

void GroupOperations::soloDevice (const juce::String& serial, bool exclusive)
{
    changeDisplayStates ("solo",
                         [&] (SystemSetup& setup)
                         {
                             auto* device = setup.getDeviceNamed (serial);
                             return device != nullptr ? setup.soloDeviceLater (device, true, exclusive)
                                                      : SystemSetup::Exchange();
                         });
}

void GroupOperations::muteDevice (const juce::String& serial, bool exclusive)
{
    changeDisplayStates ("mute of a device",
                         [&] (SystemSetup& setup)
                         {
                             auto* device = setup.getDeviceNamed (serial);
                             return device != nullptr ? setup.muteDeviceLater (device, true, exclusive)
                                                      : SystemSetup::Exchange();
                         });
}

void GroupOperations::clearSoloMute()
{
    changeDisplayStates ("clear solo and mute", [] (SystemSetup& setup) { return setup.clearSoloMuteLater(); });
}

void GroupOperations::setReferenceLevelActive (bool on)
{
    changeSetup ([on] (SystemSetup& setup) { setup.setReferenceLevelActive (on); });
}

void GroupOperations::setDeviceLayoutState (const juce::String& serial, const juce::String& state)
{
    changeDisplayStates ("device state",
                         [&] (SystemSetup& setup)
                         {
                             auto* device = setup.getDeviceNamed (serial);

                             if (device == nullptr)
                                 return SystemSetup::Exchange();

                             return SystemSetup::Exchange ([indication = device->setLayoutStateLater (state)]
                                                           { KNetDevice::sendIndication (indication); });
                         });
}

KNetDevice* GroupOperations::findDeviceBySerialText (const juce::String& serial)
{
    std::lock_guard<StateLock> state (context.stateLock);
    auto* setup = context.getSetup();
    return setup != nullptr ? setup->getDeviceNamed (serial) : nullptr;
}

bool GroupOperations::isBassManagementActive()
{
    context.stateLock.assertNotHeldByMe ("isBassManagementActive");
    std::lock_guard<StateLock> state (context.stateLock);
    const auto* setup = context.getSetup();
    return setup != nullptr && setup->isBassManagementActive();
}
