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
                // The device is looked for, and what its update needs of it copied, under the lock;
                // the update then runs without it, while the firmware-busy flag keeps the
                // controller thread's cycles away from the bus.
                KNetDevice* found = nullptr;
                DeviceFirmware::Device update;
                {
                    std::lock_guard<StateLock> state (context.stateLock);

                    for (auto* device : context.deviceListLocked())
                        if (device != nullptr && device->getDisplayModelName() == serialText)
                        {
                            found = device;
                            update = device->prepareFirmwareUpdate (storedSettingsFolder);
                            break;
                        }
                }

                if (found == nullptr)
                {
                    juce::Logger::writeToLog ("Firmware update: no device " + serialText + " in the open setup");
                    return false;
                }

                return found->runFirmwareUpdate (update, &sink);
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
