#pragma once

#include "ui/KorvanLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's theme colours as the grid reads them: the component's own colour, else its look
    and feel's, else the dark theme's value (so that a look and feel without the program's ids
    draws the grid as the dark theme does instead of black). */
namespace GridColours
{
inline juce::Colour darkThemeColour (int colourId)
{
    switch (colourId)
    {
    case KorvanLookAndFeel::foregroundColourId:
        return juce::Colour (0xffd7d7d7);
    case KorvanLookAndFeel::surfaceColourId:
        return juce::Colour (0xff3c3c3c);
    case KorvanLookAndFeel::alertColourId:
        return juce::Colour (0xff6e1e00);
    case KorvanLookAndFeel::activeColourId:
        return juce::Colour (0xff145f1e);
    case KorvanLookAndFeel::cautionColourId:
        return juce::Colour (0xffb47814);
    default:
        break;
    }

    return juce::Colour (0xffd7d7d7);
}

inline juce::Colour find (const juce::Component& component, int colourId)
{
    if (component.isColourSpecified (colourId) || component.getLookAndFeel().isColourSpecified (colourId))
        return component.findColour (colourId);

    return darkThemeColour (colourId);
}
} // namespace GridColours
