// What the grid's cells and the main view change on the active group, by serial text: the
// records are found by the setup's owner, so no page keeps a pointer into the setup.

#include "controller/GroupOperations.h"

void GroupOperations::changeDisplayStates (const juce::String& name,
                                           std::function<SystemSetup::Exchange (SystemSetup&)> change,
                                           std::function<void()> done)
{
    // Made by the setup's owner: the states, then the indications they call for.
    context.runByOwner (
        name,
        [this, change = std::move (change)]
        {
            SystemSetup::Exchange requests;

            if (auto* setup = context.getSetup())
                requests = change (*setup);

            // The views show the states from the snapshot made after this announcement, whoever
            // changed them (a page, a calibration run's completion, a worker).
            context.broadcasters.networkChanged.send();

            if (requests != nullptr)
                requests();
        },
        std::move (done));
}

void GroupOperations::soloDevice (const juce::String& serial, bool exclusive, std::function<void()> done)
{
    changeDisplayStates (
        "solo",
        [serial, exclusive] (SystemSetup& setup)
        {
            auto* device = setup.getDeviceNamed (serial);
            return device != nullptr ? setup.states().soloDeviceLater (device, true, exclusive)
                                     : SystemSetup::Exchange();
        },
        std::move (done));
}

void GroupOperations::muteDevice (const juce::String& serial, bool exclusive, std::function<void()> done)
{
    changeDisplayStates (
        "mute of a device",
        [serial, exclusive] (SystemSetup& setup)
        {
            auto* device = setup.getDeviceNamed (serial);
            return device != nullptr ? setup.states().muteDeviceLater (device, true, exclusive)
                                     : SystemSetup::Exchange();
        },
        std::move (done));
}

void GroupOperations::clearSoloMute (std::function<void()> done)
{
    changeDisplayStates (
        "clear solo and mute", [] (SystemSetup& setup) { return setup.states().clearSoloMuteLater(); },
        std::move (done));
}

void GroupOperations::setReferenceLevelActive (bool on, std::function<void()> done)
{
    context.changeSetup (
        "reference level",
        [this, on]
        {
            if (auto* setup = context.getSetup())
                setup->setReferenceLevelActive (on);
        },
        std::move (done));
}

void GroupOperations::setDeviceLayoutState (const juce::String& serial, const juce::String& state)
{
    changeDisplayStates ("device state",
                         [serial, state] (SystemSetup& setup)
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
    // Looked up by the setup's owner: a worker's question is handed to the controller thread
    // while it runs; any other caller reads in a turn of its own while none runs.
    KNetDevice* found = nullptr;
    const auto find = [this, &serial, &found]
    {
        if (auto* setup = context.getSetup())
            found = setup->getDeviceNamed (serial);
    };

    if (context.owner.isOwner() || !context.owner.threadRuns())
    {
        const auto turn = context.readersTurn();
        find();
    }
    else
    {
        context.asOwner ("device by serial", find);
    }

    return found;
}
