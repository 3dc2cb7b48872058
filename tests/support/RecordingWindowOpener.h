#pragma once

#include "layout/ui/DeviceWindowOpener.h"

#include <vector>

/** Notes every window a cell asks for as "settings <serial>", "control <serial>", "test <serial>"
    or "editor <serial> <title>", and opens nothing. */
class RecordingWindowOpener final : public DeviceWindowOpener
{
public:
    void openDeviceSettings (const Device& device, HexTestComponent&) override
    {
        opened.push_back ("settings " + device.serial);
    }
    void openDeviceControl (const Device& device, HexTestComponent&) override
    {
        opened.push_back ("control " + device.serial);
    }
    void openTestControls (const Device& device) override { opened.push_back ("test " + device.serial); }
    void openAcousticEditor (const Device& device, const juce::String& title) override
    {
        opened.push_back ("editor " + device.serial + " " + title);
    }

    std::vector<juce::String> opened;
};
