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
                for (auto* device : context.copyDeviceList())
                    if (device->getDisplayModelName() == serialText)
                        return device->startFirmwareUpdate (&sink, storedSettingsFolder);

                juce::Logger::writeToLog ("Firmware update: no device " + serialText + " in the open setup");
                return false;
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
