#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The rendered-bounds check of the screenshot run: walks a window, box or panel as it is laid out
    and finds text that does not fit where it is drawn, at the font it is drawn with, and controls
    that lie outside their parent.

    Text is measured the way the look and feel draws it: a label in its area inside its border (it
    may wrap when its height holds more than one line of its font), a text button on one line inside
    its indents, a toggle button beside its tick (wrapping as far as its height goes), a combo box's
    every item and its empty text in the box's label. Text fits only at its own font: a text that
    JUCE would squeeze, shrink, wrap where there is no room for a second line, or cut off with an
    ellipsis, does not. */
namespace RenderedBounds
{
/** The property of a component that is drawn in part on purpose (see check). */
inline const juce::Identifier mayReachOutsideParent{"mayReachOutsideParent"};

struct Offender
{
    juce::String where; ///< the component, as a path of types and texts from the root
    juce::String what;  ///< what is wrong with it
};

/** Every offender among the visible components of root (root included). A component whose
    properties hold mayReachOutsideParent (true) is drawn in part on purpose, and may lie partly
    outside its parent. */
std::vector<Offender> check (juce::Component& root);

/** Whether the text, at the font, fits the area on at most maxLines lines without being squeezed
    or shrunk (words wrap at blanks; a line end in the text starts a new line). */
bool textFits (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int maxLines);
} // namespace RenderedBounds
