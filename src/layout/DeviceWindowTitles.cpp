/*
 * Builds window titles around one shared identity text and chooses whose acoustic editor a cell
 * opens, using the traits looked up from the device's class name.
 */
#include "layout/DeviceWindowTitles.h"

#include "devices/ModelFactory.h"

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
    return !ModelFactory::traitsOfClassIgnoringCase (device.className).isDigitalInterface();
}

// Returns a reference to `device` or to an element of `devices`, never a copy, so both must
// outlive its use; a temporary passed in would leave it dangling.
const Device& acousticEditorTarget (const std::vector<Device>& devices, const Device& device)
{
    if (ModelFactory::traitsOfClassIgnoringCase (device.className).formsWooferSystem)
        return device;

    if (device.pairedWith.isEmpty())
        return device;

    // Without a match, such as when the paired extension is outside the group, the device's own
    // editor opens.
    for (const auto& candidate : devices)
        if (ModelFactory::traitsOfClassIgnoringCase (candidate.className).isWooferExtension() &&
            candidate.serial == device.pairedWith && candidate.inGroup)
            return candidate;

    return device;
}
} // namespace DeviceWindowTitles
