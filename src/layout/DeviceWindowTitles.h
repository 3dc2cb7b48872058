#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The titles of the windows a device cell opens, and which device's acoustic editor a cell
    opens. A title names the device by its name, barcode and decimal serial number. */
namespace DeviceWindowTitles
{
using Device = ControllerSnapshot::Device;

/** name, " - ", barcode, "/", serial number. */
juce::String identity (const Device& device);

/** "Acoustic editor - " (not translated) and the identity: the editor a cell opens. */
juce::String acousticEditor (const Device& device);

/** Translated "Acoustic Editor", " - " and the identity: the editor the calibration page opens. */
juce::String calibrationAcousticEditor (const Device& device);

/** Translated "Test Controls", " - " and the identity. */
juce::String testControls (const Device& device);

/** Whether a cell opens an acoustic editor for this device at all (not for the digital
    interfaces, their class named in any case). */
bool hasAcousticEditor (const Device& device);

/** The device whose editor opens for `device`: a monitor paired with a woofer extension of the
    active group opens the woofer extension's (the first in list order whose serial text is the
    monitor's stored pair text); any other device its own. Subwoofers and woofer extensions never
    look for a partner. */
const Device& acousticEditorTarget (const std::vector<Device>& devices, const Device& device);
} // namespace DeviceWindowTitles
