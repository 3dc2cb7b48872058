#pragma once

#include "settings/ui/SubwooferSettingsBase.h"

/** The settings dialog of a first-generation subwoofer (and the TK subwoofer), 300 x 360: the
    shared subwoofer rows, the eight digital channels of its four pairs (stored, sent with its other
    settings), the LFE on channel 4A or 4B with its +10 dB gain and pass-through mode. Its "Phase
    Align" list shows the group's monitors; a choice there changes nothing. */
class SubGen1SettingsComponent final : public SubwooferSettingsBase
{
public:
    static constexpr int height = 390;
    static constexpr int pairs = 4;

    SubGen1SettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                              HexTestComponent* cell);

    void refreshFromDevice() override;

    /** The eight toggles as the model's four pair values; nothing is sent. */
    void sendChannels();

    /** The LFE choice (channel 7 or 8, else 0) and "+10dB", at 120 Hz. */
    void sendLfeChannel();

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    /** Toggle of pair 1 ... 4, channel A (false) or B (true). */
    juce::ToggleButton& getChannelButton (int pair, bool channelB)
    {
        return channelButtons[(pair - 1) * 2 + (channelB ? 1 : 0)];
    }
    juce::Label& getChannelsHeading() { return channelsHeading; }
    juce::ComboBox& getLfeBox() { return lfeBox; }
    juce::ToggleButton& getPlus10Button() { return plus10Button; }
    juce::ToggleButton& getPassThroughButton() { return passThroughButton; }

private:
    struct Shown;
    void show (const Shown& shown);

    juce::Label channelsHeading, lfeChannelLabel, lfeGainLabel;
    juce::ToggleButton channelButtons[2 * pairs];
    juce::ComboBox lfeBox;
    juce::ToggleButton plus10Button, passThroughButton;
    juce::Label lines[4];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubGen1SettingsComponent)
};
