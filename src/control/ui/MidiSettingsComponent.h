#pragma once

#include "control/midi/MidiHandler.h"
#include "control/midi/MidiPorts.h"
#include "control/midi/MidiSettings.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The MIDI settings dialog: MIDI on or off, input and output device, channel, each function's
    controller number, type and enabled flag, the level step, and the last ten received messages.
    Every change is written to the user settings file at once (the MIDI handler reloads from it);
    "Confirm" keeps the changes, "Cancel" or closing in any other way writes back the values found
    at opening. Devices are stored by the identifier of the entry picked from the lists taken at
    opening. */
class MidiSettingsComponent final : public juce::Component,
                                    public juce::ChangeListener,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener,
                                    public juce::ComboBox::Listener
{
public:
    static constexpr int dialogWidth = 820;
    static constexpr int dialogHeight = 700;

    /** Shows a warning (title, message), already translated. */
    using WarningReporter = std::function<void (const juce::String& title, const juce::String& message)>;

    MidiSettingsComponent (MidiHandler& handler, MidiPorts& ports, juce::PropertiesFile& userSettings);
    ~MidiSettingsComponent() override;

    void loadSettings();
    void applyChange();
    void saveSettings();
    /** The "Confirm" action: refuses duplicate controller numbers (0 may repeat), else applies and
        closes. */
    void checkDuplicateControllers();

    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** How the warning box is shown (tests record it); the default shows it without waiting. */
    WarningReporter showWarning;
    /** Closes the dialog; the default deletes the window that holds it. */
    std::function<void()> closeDialog;

    bool isConfirmed() const { return confirmed; }

    juce::ToggleButton& getEnableToggle() { return enableToggle; }
    juce::ComboBox& getInputList() { return inputList; }
    juce::ComboBox& getOutputList() { return outputList; }
    juce::Slider& getChannelBox() { return channelBox; }
    juce::Slider& getStepBox() { return stepBox; }
    juce::TextEditor& getLogView() { return logView; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::ToggleButton& getFunctionToggle (MidiFunction f) { return rows[MidiFunctions::indexOf (f)].toggle; }
    juce::Slider& getControllerBox (MidiFunction f) { return rows[MidiFunctions::indexOf (f)].controller; }
    /** Null for the level and group change, which have no type list. */
    juce::ComboBox* getTypeList (MidiFunction f) { return rows[MidiFunctions::indexOf (f)].type.get(); }

private:
    struct FunctionRow
    {
        juce::ToggleButton toggle;
        TypedNumberSlider controller;
        std::unique_ptr<juce::ComboBox> type;
        std::unique_ptr<juce::Label> valueLabel;
    };

    void buildControls();
    void addLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip, bool bold,
                   juce::Rectangle<int> bounds);
    void setUpNumberBox (juce::Slider& slider, double minimum, double maximum, double step,
                         const juce::String& tooltip);
    /** Places the function rows, each column as wide as its texts need; returns the width the
        dialog needs beyond dialogWidth for them. */
    int placeFunctionToggles();
    void closeWindow();

    MidiHandler& handler;
    MidiPorts& ports;
    juce::PropertiesFile& userSettings;

    bool confirmed = false;
    MidiSettings opened;                       // the values found at opening
    juce::Array<MidiDeviceEntry> inputDevices; // the lists taken at opening
    juce::Array<MidiDeviceEntry> outputDevices;

    juce::ToggleButton enableToggle;
    juce::Label inputHeading, outputHeading, channelHeading, logHeading, stepHeading;
    std::array<juce::Label, 6> columnHeadings;
    juce::ComboBox inputList, outputList;
    TypedNumberSlider channelBox, stepBox;
    juce::TextEditor logView;
    juce::TextButton confirmButton, cancelButton;
    std::array<FunctionRow, MidiFunctions::count> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
