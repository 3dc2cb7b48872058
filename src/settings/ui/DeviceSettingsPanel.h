#pragma once

#include "settings/DeviceTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

/** What every device settings dialog is: a panel 300 wide on the window's background, the content
    of a call-out box at the device's cell, bound to its device by serial (DeviceTarget), with the
    name editor, the group status list and the crossover list with its global-setting note. The
    monitors' frame and the subwoofers' base build on it and add their rows and handlers.
    Message thread only. */
class DeviceSettingsPanel : public juce::Component,
                            public juce::ComboBox::Listener,
                            public juce::Button::Listener,
                            public juce::Slider::Listener
{
public:
    static constexpr int width = 300;
    static constexpr int groupOnId = 1, groupOffId = 2;

    ~DeviceSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::ComboBox& getGroupStatusBox() { return groupStatusBox; }
    juce::ComboBox& getCrossoverBox() { return crossoverBox; }
    juce::Label& getGlobalNote() { return globalNote; }
    const DeviceTarget& getTarget() const { return target; }

    /** The group status and the crossover lists; any other list goes to otherBoxChanged. */
    void comboBoxChanged (juce::ComboBox* box) override;

protected:
    DeviceSettingsPanel (MainController& controller, const juce::String& serial, HexTestComponent* cell);

    /** The group status list was changed: the device joins or leaves the active group. */
    virtual void toggleGroupStatus() = 0;

    /** The crossover list was changed: the device takes the crossover chosen. */
    virtual void applyCrossover() = 0;

    /** A list of the class's own was changed. */
    virtual void otherBoxChanged (juce::ComboBox*) {}

    /** The dialog takes clicks from now on (enabled, and the box log told its controls changed). */
    void takeClicks();

    DeviceTarget target;
    juce::Component::SafePointer<HexTestComponent> cell;
    juce::TextEditor nameEditor;
    juce::ComboBox groupStatusBox, crossoverBox;
    juce::Label globalNote;
};
