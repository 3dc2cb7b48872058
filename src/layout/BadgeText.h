#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The text a grid cell's status badge shows in the room it has, at the badge's font: its word
    whole, or, where the word does not fit, the word's abbreviation (translated). A text is never
    squeezed, shrunk or cut: where neither fits, the narrower is shown whole and the badge is as
    wide as it needs (the cell keeps it within its width). */
namespace BadgeText
{
/** The width of a text at a font height, as the badge draws it. */
using Measure = std::function<float (const juce::String& text, float fontHeight)>;

struct Choice
{
    juce::String text;
    float width = 0.0f; ///< the badge's width: the text's and the padding on each side
    bool fits = false;  ///< within the room given
};

/** The badge's text for the room (a width, padding on each side included) at the font height. */
Choice choose (const juce::String& word, const juce::String& abbreviation, float fontHeight, float room, float padding,
               const Measure& measure);
} // namespace BadgeText
