#pragma once

#include "controller/ControllerSnapshot.h"
#include "settings/DeviceTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

/** The settings dialog of a digital interface, 300 x 360: its name, its group status, which of its
    AES/EBU channels ("1A" ... "8B"; the four-pair Q901A has pairs 1 to 4) it sums into its
    Subwoofer Link output, and the channel carrying the LFE. Every toggle and LFE choice sends the LFE
    channel and then every pair. What it shows is a copy made by the controller's owner, shown when it
    arrives (the dialog is disabled until then). Each action finds the device anew by its serial: a
    device removed meanwhile is not found and nothing happens. Message thread only. */
class DQ901SettingsComponent final : public juce::Component,
                                     public juce::ComboBox::Listener,
                                     public juce::Button::Listener
{
public:
    static constexpr int width = 300, height = 360;
    static constexpr int pairs = 8;
    static constexpr int groupOnId = 1, groupOffId = 2;

    DQ901SettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                            HexTestComponent* cell);
    ~DQ901SettingsComponent() override;

    /** The LFE channel (at 120 Hz, +10 dB off), then the mask of every pair (A 1, B 2). */
    void sendChannelSettings();

    /** The editor's text as the device's name, unless it is empty. */
    void applyDeviceName();

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::ComboBox& getGroupStatusBox() { return groupStatusBox; }
    juce::ComboBox& getLfeBox() { return lfeBox; }
    juce::Label& getChannelsLabel() { return channelsLabel; }
    juce::Label& getNote() { return note; }
    /** Toggle of pair 1 ... 8, channel A (false) or B (true). */
    juce::ToggleButton& getChannelButton (int pair, bool channelB)
    {
        return channelButtons[(pair - 1) * 2 + (channelB ? 1 : 0)];
    }

private:
    struct Shown;
    static Shown copy (DeviceModel& model, KNetDevice& device, SystemSetup& setup);

    void build();
    /** The copy shown, the handlers attached and the dialog enabled (once, when the copy arrives;
        a device not found shows the defaults). */
    void fill (const Shown& shown);
    void toggleGroupStatus();

    DeviceTarget target;
    juce::Component::SafePointer<HexTestComponent> cell;
    juce::String modelText;

    juce::TextEditor nameEditor;
    juce::Label groupStatusLabel, channelsLabel, lfeLabel, note;
    juce::ComboBox groupStatusBox, lfeBox;
    juce::ToggleButton channelButtons[2 * pairs];
    juce::Label lines[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DQ901SettingsComponent)
};
