#include "ui/TypedNumberSlider.h"

#include "support/TypedText.h"

#include <gtest/gtest.h>

#include <cmath>

// What a slider's value box does with typed text: a number (a comma as its decimal point, a unit
// after it) is kept within the range and step; anything else is refused, the value stays and the
// box shows it again.
TEST (TypedNumberSliderTest, TypedTextIsReadByTheOneRule)
{
    struct Case
    {
        const char* text;
        double value;
        const char* shown;
    };

    const Case cases[] = {{"-12.5", -12.5, "-12.5"}, {"abc", -12.5, "-12.5"}, {"", -12.5, "-12.5"},
                          {"nan", -12.5, "-12.5"},   {"-4,5", -4.5, "-4.5"},  {"-7,3 dB", -7.3, "-7.3"},
                          {"dB -3", -7.3, "-7.3"},   {"-99", -60.0, "-60.0"}, {"1e999", -60.0, "-60.0"},
                          {"+ 2", 0.0, "0.0"}};

    TypedNumberSlider slider;
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 25);
    slider.setRange (-60.0, 0.0, 0.1);
    slider.setValue (-3.0, juce::dontSendNotification);
    int changes = 0;
    slider.onValueChange = [&changes] { ++changes; };

    for (const auto& c : cases)
    {
        const int before = changes;
        const double was = slider.getValue();
        typeInto (slider, c.text);
        EXPECT_NEAR (slider.getValue(), c.value, 1e-9) << c.text;
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), c.shown) << c.text;
        EXPECT_EQ (changes - before, std::abs (was - c.value) < 1e-9 ? 0 : 1) << c.text << ": told only of a change";
    }
}
