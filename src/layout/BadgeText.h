#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The text a grid cell's status badge shows in the room it has: its word whole at the badge's
    font; where the word does not fit, the word's abbreviation (translated) at that font; where that
    does not fit either, the narrower of the two at a smaller font, down to minimumFontHeight. A text
    is never squeezed or cut: where nothing fits, the narrower is shown whole at the smallest font
    and the badge is as wide as it needs. */
namespace BadgeText
{
/** The smallest font a badge is drawn at (a smaller band's font stays as it is). */
constexpr float minimumFontHeight = 8.0f;

/** The width of a text at a font height, as the badge draws it. */
using Measure = std::function<float (const juce::String& text, float fontHeight)>;

struct Choice
{
    juce::String text;
    float fontHeight = 0.0f;
    float width = 0.0f; ///< the badge's width: the text's and the padding on each side
    bool fits = false;  ///< within the room given
};

/** The badge's text for the room (a width, padding on each side included) at the band's font
    height. */
Choice choose (const juce::String& word, const juce::String& abbreviation, float fontHeight, float room, float padding,
               const Measure& measure);
} // namespace BadgeText
