#pragma once

#include "layout/ui/DeviceWindowOpener.h"

#include <functional>

/** The program's window opener: each area that builds one of the windows a cell opens puts its
    function in a slot where the program is put together. A slot left empty logs what it would
    have opened, as the logging opener does. */
class RegisteredWindowOpener : public DeviceWindowOpener
{
public:
    std::function<void (const Device&, HexTestComponent&)> deviceSettings;
    std::function<void (const Device&, HexTestComponent&)> deviceControl;
    std::function<void (const Device&)> testControls;
    std::function<void (const Device&, const juce::String&)> acousticEditor;

    void openDeviceSettings (const Device& device, HexTestComponent& cell) override;
    void openDeviceControl (const Device& device, HexTestComponent& cell) override;
    void openTestControls (const Device& device) override;
    void openAcousticEditor (const Device& device, const juce::String& title) override;
};
