/*
 * Measures the word, then the abbreviation, and returns the first that fits, else the narrower
 * one; if both are empty, the Choice stays empty with fits false.
 */
#include "layout/BadgeText.h"

namespace BadgeText
{
Choice choose (const juce::String& word, const juce::String& abbreviation, float fontHeight, float room, float padding,
               const Measure& measure)
{
    constexpr float tolerance = 0.01f;
    Choice narrower;

    for (const auto& text : {word, abbreviation})
    {
        if (text.isEmpty())
            continue;

        const float width = measure (text, fontHeight) + 2.0f * padding;

        if (width <= room + tolerance)
            return {text, width, true};

        // The strict comparison keeps the word when both texts are equally wide.
        if (narrower.text.isEmpty() || width < narrower.width)
            narrower = {text, width, false};
    }

    return narrower;
}
} // namespace BadgeText
