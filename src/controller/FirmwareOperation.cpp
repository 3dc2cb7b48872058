#include "controller/FirmwareOperation.h"

FirmwareOperation::FirmwareOperation (ControllerContext& contextToUse, juce::File folder)
    : context (contextToUse), storedSettingsFolder (std::move (folder))
{
}

bool FirmwareOperation::run (const std::function<bool()>& update)
{
    auto* adapter = context.adapterNode.get();

    if (adapter != nullptr)
        adapter->setFirmwareBusy (true);

    const bool result = update != nullptr && update();

    // The node restarts with its new firmware: supervision stays away a little longer.
    context.sleeper.sleepMs (settleMs);

    if (adapter != nullptr)
        adapter->setFirmwareBusy (false);

    return result;
}

bool FirmwareOperation::isRunning() const
{
    return context.adapterNode != nullptr && context.adapterNode->isFirmwareBusy();
}

FirmwareOperation::Job FirmwareOperation::updateOfDevice (const juce::String& serialText)
{
    return [this, serialText] (FirmwareProgressSink& sink)
    {
        return run (
            [this, serialText, &sink]
            {
                // The device is looked for, and what its update needs of it copied, by the setup's
                // owner; the update then runs on the worker, while the firmware-busy flag keeps the
                // controller thread's cycles away from the bus.
                KNetDevice* found = nullptr;
                DeviceFirmware::Device update;
                context.asOwner ("firmware update's device",
                                 [&]
                                 {
                                     for (auto* device : context.copyDeviceList())
                                         if (device != nullptr && device->getDisplayModelName() == serialText)
                                         {
                                             found = device;
                                             update = device->prepareFirmwareUpdate (storedSettingsFolder);
                                             break;
                                         }
                                 });

                if (found == nullptr)
                {
                    juce::Logger::writeToLog ("Firmware update: no device " + serialText + " in the open setup");
                    return false;
                }

                return found->getFirmware().startUpdate (update, &sink);
            });
    };
}

FirmwareOperation::Job FirmwareOperation::updateOfAdapter()
{
    return [this] (FirmwareProgressSink& sink)
    {
        return run ([this, &sink]
                    { return context.adapterFirmware != nullptr && context.adapterFirmware->startUpdate (&sink); });
    };
}
