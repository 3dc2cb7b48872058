#pragma once

#include "controller/ControllerSnapshot.h"
#include "settings/ui/DeviceSettingsPanel.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

/** The common frame of the device settings dialogs, the content of a call-out box at the device's
    cell on the group page: the name editor, the group status, the calibration group ID, the analog
    and digital input toggles and the bass-management crossover with its "<- Set Globally" note.

    What it shows is a copy of the device, its model and the active group, made by the controller's
    owner and shown when it arrives on the message thread; until then the dialog is disabled. Every
    change is handed to the controller's owner as a change of the device's model in the active group
    or of the device record (found by serial); there is no OK, Cancel or undo, and opening the dialog
    changes nothing. A device that went away meanwhile is not found and nothing happens.
    The dialogs of the device kinds derive from it and add their rows. Message thread only. */
class DeviceSettingsFrame : public DeviceSettingsPanel
{
public:
    /** What the frame shows of the device when it opens. */
    struct Values
    {
        juce::String name;
        bool inGroup = false;
        int inputSelect = 4;
        bool digitalGroup = false;    ///< the group's effective input is digital
        bool globalCrossover = false; ///< the group's crossover is global
        int crossover = 1;
        int calibrationGroupId = 0;
    };

    DeviceSettingsFrame (MainController& controller, const ControllerSnapshot::Device& device, HexTestComponent* cell,
                         int height, bool showCrossover);

    /** The copy of what the frame shows, made by the controller's owner. */
    static Values copyValues (DeviceModel& model, KNetDevice& device, SystemSetup& setup);

    /** The three toggles' mask recorded in the model (nothing sent); in a digital group also as
        input 1's digital channel. */
    virtual void updateChannels();

    /** The editor's text as the device's name, unless it is empty. */
    virtual void applyMonitorName();

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    //==============================================================================
    juce::Slider& getCalibrationGroupSlider() { return calibrationGroupSlider; }
    juce::ToggleButton& getAnalogButton() { return analogButton; }
    juce::ToggleButton& getDigitalAButton() { return digitalAButton; }
    juce::ToggleButton& getDigitalBButton() { return digitalBButton; }
    juce::Label& getAnalogLabel() { return analogLabel; }
    juce::Label& getDigitalLabel() { return digitalLabel; }

protected:
    /** Hides the analog and digital input rows (dialogs without input toggles). */
    void hideInputRows();

    /** The bounds below the group status and calibration group ID rows. */
    static constexpr int firstFreeRow = 100;

private:
    void build (int height, bool showCrossover);
    /** The copy shown, the handlers attached and the dialog enabled (once, when the copy arrives;
        a device not found shows the defaults). */
    void fill (const Values& values);
    void toggleGroupStatus() override;
    void applyCrossover() override;
    void applyCalibrationGroupId();

    juce::Label groupStatusLabel, calibrationGroupLabel, analogLabel, digitalLabel, bassManagementLabel, crossoverLabel;
    TypedNumberSlider calibrationGroupSlider;
    juce::ToggleButton analogButton, digitalAButton, digitalBButton;
    juce::Label topLine, middleLine, bottomLine, columnLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSettingsFrame)
};

/** First-generation two- and three-way monitors: the frame alone, 300 x 230. */
class MonGen1SettingsComponent final : public DeviceSettingsFrame
{
public:
    static constexpr int height = 230;
    MonGen1SettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                              HexTestComponent* cell);
};

/** Second-generation two- and three-way monitors: the frame alone, 300 x 240. */
class MonitorSettingsComponent final : public DeviceSettingsFrame
{
public:
    static constexpr int height = 240;
    MonitorSettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                              HexTestComponent* cell);
};
