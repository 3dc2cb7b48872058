#pragma once

#include "devices/ModelTraits.h"
#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareUpdaterGen1.h"
#include "firmware/FirmwareUpdaterGen2.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

class kvnKNetEngine;

/** A device's firmware: the updater its model's traits name, made on first use and kept as long as
    the record, the status of the device's version text, and the start of an update on the calling
    thread (the progress window's worker). The update is given the device's serial, never a
    pointer into the record: it asks the engine for the current address itself.
*/
class DeviceFirmware
{
public:
    static constexpr int noFirmwareUpdate = -1;

    /** What the record knows of the device when it asks. */
    struct Device
    {
        ModelTraits::Firmware kind = ModelTraits::Firmware::none;
        int64_t serial = 0;
        int address = 0;
        juce::String versionText;
        juce::String barcodeText; // what a first-generation update is handed as the unit's barcode
        kvnKNetEngine* engine = nullptr;
        juce::String className;          // for the log
        juce::File storedSettingsFolder; // where a first-generation update keeps the stored settings
    };

    /** 0 up to date, 1 update available, -1 when no update is offered (no image for the device, or
        a kind without firmware update). */
    int getStatus (const Device& device, juce::String& statusText);

    /** The update's outcome: false for a kind without firmware update, a device without address,
        an update that cannot be prepared and one that failed. */
    bool startUpdate (const Device& device, FirmwareProgressSink* window);

    /** Makes the updater of the kind now (nothing when it exists or the kind has none), for the setup's
        owner, before the update runs on its worker. */
    void makeUpdater (ModelTraits::Firmware kind);

    void setUpdaters (std::unique_ptr<FirmwareUpdaterGen1> gen1, std::unique_ptr<FirmwareUpdaterGen2> gen2);
    FirmwareUpdaterGen1* getGen1() const { return gen1.get(); }
    FirmwareUpdaterGen2* getGen2() const { return gen2.get(); }

private:
    FirmwareUpdaterGen1* gen1For (ModelTraits::Firmware kind);
    FirmwareUpdaterGen2* gen2For (ModelTraits::Firmware kind);

    std::unique_ptr<FirmwareUpdaterGen1> gen1;
    std::unique_ptr<FirmwareUpdaterGen2> gen2;
};
