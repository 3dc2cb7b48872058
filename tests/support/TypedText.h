#pragma once

#include "ui/TypedNumberSlider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Typing into a slider's value box as the user does: the text is entered and the edit ends. */
inline void typeInto (juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            box->setText (text, juce::sendNotificationSync);
            return;
        }

    ADD_FAILURE() << "the slider has no value box";
}

/** Every slider under the component whose value box takes typing reads it by the one rule for
    typed numbers (a TypedNumberSlider); returns how many such sliders there are. */
inline int expectTypedNumbersFollowTheRule (juce::Component& component, const juce::String& where)
{
    int typed = 0;

    for (auto* child : component.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child);
            slider != nullptr && slider->getTextBoxPosition() != juce::Slider::NoTextBox && slider->isTextBoxEditable())
        {
            EXPECT_NE (dynamic_cast<TypedNumberSlider*> (slider), nullptr)
                << where << ": the slider \"" << slider->getName() << "\" reads typed text by another rule";
            ++typed;
        }

        typed += expectTypedNumbersFollowTheRule (*child, where);
    }

    return typed;
}
