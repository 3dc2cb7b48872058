#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The right-click menu of a device cell on the main control view: its items in order, with the
    enabling that follows the device's layout state ("Solo" off while soloed, "Mute" off while
    muted), and separators (id 0) between the groups. The texts are looked up in the translation
    table when the menu is shown. */
namespace CellContextMenu
{
enum Item
{
    separator = 0,
    solo = 1,
    mute = 2,
    playAll = 3,
    showInfo = 4,
    showLevels = 5,
    acousticEditor = 6,
    testControls = 7
};

struct Entry
{
    int id = separator;
    const char* text = "";
    bool enabled = true;
};

std::vector<Entry> build (const juce::String& layoutState);
} // namespace CellContextMenu
