#pragma once

#include "settings/ui/DeviceSettingsFrame.h"

/** The settings dialog of a monitor fed by a TK subwoofer output, 300 x 260: the frame's name,
    group status and calibration group ID, and, read-only, the subwoofer output pair and the
    channel letter chosen with the monitor's own switch. */
class MonTKSettingsComponent final : public DeviceSettingsFrame
{
public:
    static constexpr int height = 260;

    MonTKSettingsComponent (MainController& controller, const ControllerSnapshot::Device& device,
                            HexTestComponent* cell);

    /** The pair (1 ... 4 for outputs 1 ... 8) and the letter, A for odd outputs, B for even. */
    static int pairOfOutput (int output);
    static juce::String letterOfOutput (int output);

    juce::Label& getOutputLabel() { return outputLabel; }
    juce::Label& getChannelLabel() { return channelLabel; }

private:
    void showOutput (int output);

    juce::Label outputSentence, outputLabel, channelSentence, channelLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonTKSettingsComponent)
};
