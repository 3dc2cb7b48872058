#pragma once

#include <juce_core/juce_core.h>

/** What a left click on a device cell of the main control view does, by the click-mode text the
    view gives the grid ("solo", "mute", "info", "edit"; a cell starts in "select"). The text is
    compared without regard to case; "solo-x" is "solo"; any other text does nothing. */
namespace CellClickMode
{
enum class Mode
{
    select,
    mute,
    solo,
    info,
    edit,
    none
};

Mode parse (const juce::String& text);

constexpr const char* initialMode = "select";
} // namespace CellClickMode
