#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HexTestComponent;
class MainController;

/** The settings dialog a device's cell on the group page opens, chosen by the exact class name of
    the device's model in the active group (DeviceSettingsRules::dialogKindFor). A class without a
    dialog (and a device without a model) opens nothing. */
namespace DeviceSettingsDialogs
{
/** The dialog for the device, or nullptr. */
std::unique_ptr<juce::Component> create (MainController& controller, const ControllerSnapshot::Device& device,
                                         HexTestComponent& cell);

/** The same with the program's controller (nullptr without one). */
std::unique_ptr<juce::Component> create (const ControllerSnapshot::Device& device, HexTestComponent& cell);

/** create(), shown in a call-out box at the cell; false when the device has no dialog. */
bool open (MainController& controller, const ControllerSnapshot::Device& device, HexTestComponent& cell);
} // namespace DeviceSettingsDialogs
