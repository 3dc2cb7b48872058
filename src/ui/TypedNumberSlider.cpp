#include "ui/TypedNumberSlider.h"

#include "ui/TypedNumber.h"

double TypedNumberSlider::getValueFromText (const juce::String& text)
{
    // The value it has is no change: nothing is set, and the box shows the value again.
    return TypedNumber::parse (text).value_or (getValue());
}
