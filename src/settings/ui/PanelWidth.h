#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The width of a device settings panel, a column of rows at a margin from its edges, some split in
    two columns. A panel is made at its least width and grows to what its texts need in the
    language in use. Message thread only. */
namespace PanelWidth
{
/** Makes the panel `width` wide, if that is wider than it is: every control that reaches the right
    margin (a whole row, or the right column) grows with it; the others stay where they are. */
void grow (juce::Component& panel, int width, int margin);
} // namespace PanelWidth
