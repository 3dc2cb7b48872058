#include "layout/CellContextMenu.h"

std::vector<CellContextMenu::Entry> CellContextMenu::build (const juce::String& layoutState)
{
    const bool soloed = layoutState == "soloed";
    const bool muted = layoutState == "muted";

    return {{solo, "Solo", !soloed},
            {mute, "Mute", !muted},
            {playAll, "Play All", true},
            {separator, "", true},
            {showInfo, "Show Info", true},
            {showLevels, "Show Levels", true},
            {separator, "", true},
            {acousticEditor, "Acoustic Editor", true},
            {testControls, "Test Controls", true},
            {separator, "", true}};
}
