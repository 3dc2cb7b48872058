/*
 * Routes each request to open a window to the function held in the matching slot, or to the
 * logging opener while that slot is empty. The slot is tested on each call, since calling an empty
 * std::function would throw std::bad_function_call.
 */
#include "layout/ui/RegisteredWindowOpener.h"

void RegisteredWindowOpener::openDeviceSettings (const Device& device, HexTestComponent& cell)
{
    if (deviceSettings)
        deviceSettings (device, cell);
    else
        loggingOnly().openDeviceSettings (device, cell);
}

void RegisteredWindowOpener::openDeviceControl (const Device& device, HexTestComponent& cell)
{
    if (deviceControl)
        deviceControl (device, cell);
    else
        loggingOnly().openDeviceControl (device, cell);
}

void RegisteredWindowOpener::openTestControls (const Device& device)
{
    if (testControls)
        testControls (device);
    else
        loggingOnly().openTestControls (device);
}

void RegisteredWindowOpener::openAcousticEditor (const Device& device, const juce::String& title)
{
    if (acousticEditor)
        acousticEditor (device, title);
    else
        loggingOnly().openAcousticEditor (device, title);
}
