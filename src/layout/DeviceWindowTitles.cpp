#include "layout/DeviceWindowTitles.h"

namespace DeviceWindowTitles
{
juce::String identity (const Device& device)
{
    return device.name + " - " + device.barcode + "/" + juce::String (device.serialNumber);
}

juce::String acousticEditor (const Device& device)
{
    return "Acoustic editor - " + identity (device);
}

juce::String calibrationAcousticEditor (const Device& device)
{
    return TRANS ("Acoustic Editor") + " - " + identity (device);
}

juce::String testControls (const Device& device)
{
    return TRANS ("Test Controls") + " - " + identity (device);
}

bool hasAcousticEditor (const Device& device)
{
    return !device.className.equalsIgnoreCase ("AesEbuDev") && !device.className.equalsIgnoreCase ("AesEbuDevGen2");
}

const Device& acousticEditorTarget (const std::vector<Device>& devices, const Device& device)
{
    for (const char* partnerClass : {"WooferExtensionGen2", "SubwooferGen2", "SubwooferGen1"})
        if (device.className.equalsIgnoreCase (partnerClass))
            return device;

    if (device.pairedWith.isEmpty())
        return device;

    for (const auto& candidate : devices)
        if (candidate.className.equalsIgnoreCase ("WooferExtensionGen2") && candidate.serial == device.pairedWith &&
            candidate.inGroup)
            return candidate;

    return device;
}
} // namespace DeviceWindowTitles
