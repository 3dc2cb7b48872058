/*
 * Answers each request for a device window with one log line that carries the device's identity or
 * the window's title.
 */
#include "layout/ui/DeviceWindowOpener.h"

#include "layout/DeviceWindowTitles.h"

namespace
{
void logNotOpened (const juce::String& window, const juce::String& title)
{
    juce::Logger::writeToLog ("The " + window + " is not available: nothing opened for " + title);
}
} // namespace

DeviceWindowOpener& DeviceWindowOpener::loggingOnly()
{
    // One instance for the whole program, built on the first call. It holds no data of its own, so
    // all callers can be given the same reference.
    static LoggingDeviceWindowOpener opener;
    return opener;
}

void LoggingDeviceWindowOpener::openDeviceSettings (const Device& device, HexTestComponent&)
{
    logNotOpened ("settings dialog", DeviceWindowTitles::identity (device));
}

void LoggingDeviceWindowOpener::openDeviceControl (const Device& device, HexTestComponent&)
{
    logNotOpened ("device information panel", DeviceWindowTitles::identity (device));
}

void LoggingDeviceWindowOpener::openTestControls (const Device& device)
{
    logNotOpened ("test controls window", DeviceWindowTitles::testControls (device));
}

void LoggingDeviceWindowOpener::openAcousticEditor (const Device&, const juce::String& title)
{
    logNotOpened ("acoustic editor", title);
}
