/*
 * Turns a click-mode text into its Mode by a chain of whole-text comparisons, so an empty or
 * padded text such as "solo " falls through to none.
 */
#include "layout/CellClickMode.h"

namespace CellClickMode
{
Mode parse (const juce::String& text)
{
    if (text.equalsIgnoreCase ("select"))
        return Mode::select;
    if (text.equalsIgnoreCase ("mute"))
        return Mode::mute;
    if (text.equalsIgnoreCase ("solo") || text.equalsIgnoreCase ("solo-x"))
        return Mode::solo;
    if (text.equalsIgnoreCase ("info"))
        return Mode::info;
    if (text.equalsIgnoreCase ("edit"))
        return Mode::edit;
    return Mode::none;
}
} // namespace CellClickMode
