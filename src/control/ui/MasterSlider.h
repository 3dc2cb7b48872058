#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main view's master level slider: -130 to 0 dB in steps of 0.5 dB, vertical, no text box.
    The look and feel draws it with its knob picture by its name "MainVolumeSlider".

    The mouse wheel moves it by one step per notch (four steps with Ctrl held) and notifies its
    listeners at once; a disabled slider (or one inside a disabled parent) ignores the wheel. */
class MasterSlider : public juce::Slider
{
public:
    static constexpr double minimumDb = -130.0;
    static constexpr double maximumDb = 0.0;
    static constexpr double stepDb = 0.5;
    static constexpr double ctrlStepFactor = 4.0;

    MasterSlider();

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** The wheel's step for this vertical delta and Ctrl state: 0, ±0.5 dB or ±2 dB. */
    static double wheelStep (float deltaY, bool ctrlDown);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterSlider)
};
