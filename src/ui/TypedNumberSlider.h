#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider whose value box reads what the user types by the program's one rule for typed numbers
    (TypedNumber::parse): text that is not a number is refused and the value stays (the box shows it
    again), a comma is a decimal point, a unit after the number is allowed. The number is then kept
    within the slider's range and step as JUCE does. Every slider with an editable value box is one. */
class TypedNumberSlider : public juce::Slider
{
public:
    TypedNumberSlider() = default;
    using juce::Slider::Slider;

    double getValueFromText (const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedNumberSlider)
};
