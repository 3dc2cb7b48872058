#pragma once

/** The font heights of the kinds of text the pages share, so that one kind reads at one size on
    every page. */
namespace TextSizes
{
/** A caption over a control, and the unit beside a number field (JUCE's label and slider text
    box height). */
constexpr float caption = 15.0f;

/** A small note under a control ("<- Set Globally") and the name under a drop cell ("UnPlaced",
    "Not Used"). */
constexpr float hint = 13.0f;
} // namespace TextSizes
