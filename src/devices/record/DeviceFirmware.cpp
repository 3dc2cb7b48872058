/*
 * Answers firmware requests for a device by handing them to the updater that matches its kind.
 * Status queries and updates both ask gen1For first and gen2For next; each returns null for a kind
 * that is not its own, so a kind matching neither falls through to the method's own negative
 * answer. An update looks up the image name, prepares the updater with it and only then runs.
 */
#include "devices/record/DeviceFirmware.h"

FirmwareUpdaterGen1* DeviceFirmware::gen1For (ModelTraits::Firmware kind)
{
    if (kind != ModelTraits::Firmware::firstGeneration)
        return nullptr;

    if (gen1 == nullptr)
        gen1 = std::make_unique<FirmwareUpdaterGen1>();

    return gen1.get();
}

FirmwareUpdaterGen2* DeviceFirmware::gen2For (ModelTraits::Firmware kind)
{
    if (kind != ModelTraits::Firmware::secondGeneration)
        return nullptr;

    if (gen2 == nullptr)
        gen2 = std::make_unique<FirmwareUpdaterGen2>();

    return gen2.get();
}

void DeviceFirmware::makeUpdater (ModelTraits::Firmware kind)
{
    // Called for their side effect alone: a kind matches at most one of the two, so at most one
    // updater is created.
    gen1For (kind);
    gen2For (kind);
}

int DeviceFirmware::getStatus (const Device& device, juce::String& statusText)
{
    if (auto* updater = gen1For (device.kind))
        return updater->getFirmwareStatus (device.versionText, statusText);

    if (auto* updater = gen2For (device.kind))
        return updater->getFirmwareStatus (device.versionText, statusText);

    // Neither generation matched, so statusText stays as the caller passed it.
    return noFirmwareUpdate;
}

bool DeviceFirmware::startUpdate (const Device& device, FirmwareProgressSink* window)
{
    // An offline device is not updated, whatever its class: the update would talk to no node. A
    // device without an image for it goes on to the preparation, which fails on "Not available".
    if (device.kind == ModelTraits::Firmware::none || device.address == 0)
    {
        juce::Logger::writeToLog ("Device " + juce::String (device.serial) + ": no firmware update (class \"" +
                                  device.className + "\", address " + juce::String (device.address) + ")");
        return false;
    }

    // Preset so that a lookup that finds no image leaves a name the preparation refuses.
    juce::String imageName (FirmwareStatus::notAvailableImageName);
    const auto target = FirmwareTarget::device (device.serial);

    if (auto* updater = gen1For (device.kind))
    {
        updater->findImageName (device.versionText, imageName);

        if (!updater->prepare (target, imageName, device.engine, window))
            return false;

        updater->setStoredSettingsFolder (device.storedSettingsFolder);

        // A barcode text that would not fit its request: nothing is sent.
        if (!updater->setBarcodeText (device.barcodeText))
            return false;

        return updater->runUpdate();
    }

    if (auto* updater = gen2For (device.kind))
    {
        updater->findImageName (device.versionText, imageName);

        if (!updater->prepare (target, imageName, device.engine, window))
            return false;

        // The updater has to grant the running state first; when it does not, this call ends
        // without running anything.
        if (!updater->markRunningIfIdle())
            return false;

        updater->runUpdate();
        // This generation's outcome is read from the updater after the run, while the first
        // generation's runUpdate() returns it directly.
        return !updater->hasFailed();
    }

    return false;
}

void DeviceFirmware::setUpdaters (std::unique_ptr<FirmwareUpdaterGen1> gen1ToUse,
                                  std::unique_ptr<FirmwareUpdaterGen2> gen2ToUse)
{
    // The previous updaters are destroyed here, so pointers taken earlier from getGen1() or
    // getGen2() no longer hold. A null argument makes the next request of that kind create a
    // default updater.
    gen1 = std::move (gen1ToUse);
    gen2 = std::move (gen2ToUse);
}
