#pragma once

#include "settings/ui/SubwooferSettingsBase.h"

/** The settings dialog of a second-generation subwoofer, 300 x 400: the shared subwoofer rows, the
    analog input or the digital channels A and B, the LFE channel and its +10 dB gain, the digital
    interface the input comes from ("Q901A" or "Q901B", one at most), the 85 Hz high-pass of the
    analog outputs (large models) and the monitor it is phase-aligned with.

    Opening never changes a pairing: a monitor naming the subwoofer is selected and the pairing
    applied again; otherwise the monitor the subwoofer names is shown without applying anything. */
class SubGen2SettingsComponent final : public SubwooferSettingsBase
{
public:
    static constexpr int height = 400;

    SubGen2SettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                              HexTestComponent* cell);

    void refreshFromDevice() override;

    /** The LFE choice, the "+10dB" toggle and the input toggles to the model and the device. */
    void sendChannels();

    /** The "Used With" toggles as the model's multichannel mode. */
    void sendUsedWithSetting();

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;

    juce::ToggleButton& getAnalogButton() { return analogButton; }
    juce::ToggleButton& getDigitalAButton() { return digitalAButton; }
    juce::ToggleButton& getDigitalBButton() { return digitalBButton; }
    juce::ToggleButton& getPlus10Button() { return plus10Button; }
    juce::ToggleButton& getQ901AButton() { return q901AButton; }
    juce::ToggleButton& getQ901BButton() { return q901BButton; }
    juce::ToggleButton& getHighPassButton() { return highPassButton; }
    juce::ComboBox& getLfeBox() { return lfeBox; }
    juce::Label& getAnalogLabel() { return analogLabel; }
    juce::Label& getDigitalLabel() { return digitalLabel; }
    juce::Label& getLfeChannelLabel() { return lfeChannelLabel; }

private:
    struct Shown;
    void show (const Shown& shown);
    void phaseAlignChosen() override;
    void usedWithClicked (juce::ToggleButton& clicked);
    void highPassClicked();
    /** The crossover row as the high-pass change left it: `value` made, the group's crossover global. */
    void showHighPass (bool on, int value, bool global);

    juce::Label analogLabel, digitalLabel, lfeGainLabel, lfeChannelLabel, usedWithLabel;
    juce::ToggleButton analogButton, digitalAButton, digitalBButton, plus10Button, q901AButton, q901BButton,
        highPassButton;
    juce::ComboBox lfeBox;
    juce::Label lines[4];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubGen2SettingsComponent)
};
