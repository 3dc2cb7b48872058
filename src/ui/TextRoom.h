#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The room a control needs for its texts at the font it is drawn with (its look and feel's, never
    made smaller), measured as the look and feel lays the texts out (TextLines). A layout gives each
    control at least this, so that a text longer in one language than in another is shown whole:
    the sizes a layout fixes are the least a control takes. Message thread only. */
namespace TextRoom
{
/** The width a text button needs for each of the texts on one line, at its height. */
int buttonWidth (juce::TextButton& button, const juce::StringArray& texts);

/** The width a text button needs for its text on one line, at its height. */
int buttonWidth (juce::TextButton& button);

/** The width a combo box needs for every item and its text for no selection, at its height. */
int comboBoxWidth (juce::ComboBox& box);

/** The width a toggle button needs for its text on one line beside its tick, at its height. */
int toggleWidth (const juce::ToggleButton& toggle);

/** The width a label needs for its text on one line (each line, where the text has several). */
int labelWidth (const juce::Label& label);

/** The width a label needs so that no unit of its text (a word, or a phrase of a script written
    without blanks) is split: its lines may still end between units. */
int labelUnitWidth (const juce::Label& label);

/** The widest of what the controls need for their texts on one line (labels: for their texts'
    units, their lines may end between them), and at least `least`. Each is measured at its height;
    a control not laid out yet is given `height` first (the layout then places it). */
int widest (std::initializer_list<juce::Component*> controls, int least, int height);

/** The height a label needs for its text in lines of its width, and at least `least`. */
int labelHeight (const juce::Label& label, int width, int least);
} // namespace TextRoom
