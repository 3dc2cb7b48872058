#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look and feel: the dark and light themes and the program's own colour ids, which
    pages of every area use for state colours (found with findColour on the painting component). */
class KorvanLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        foregroundColourId = 0xFE, ///< text of grid cells, lines of device and adapter pictures
        surfaceColourId = 0xFF,    ///< fill of device pictures, neutral background of state labels
        alertColourId = 0x105,     ///< mute and bypass on, offline and muted states, warning icons
        activeColourId = 0x106,    ///< group, preset and calibration on, information icons
        cautionColourId = 0x107    ///< dim on, dimmed level state
    };
};
