/*
 * Builds the cell menu afresh on each call as a fixed list in which the layout state changes only
 * the enabled flags of Solo and Mute.
 */
#include "layout/CellContextMenu.h"

std::vector<CellContextMenu::Entry> CellContextMenu::build (const juce::String& layoutState)
{
    // The state is compared with regard to case, so an empty or unknown text leaves both items
    // enabled.
    const bool soloed = layoutState == "soloed";
    const bool muted = layoutState == "muted";

    return {{solo, NEEDS_TRANS ("Solo"), !soloed},
            {mute, NEEDS_TRANS ("Mute"), !muted},
            {playAll, NEEDS_TRANS ("Play All"), true},
            {separator, "", true},
            {showInfo, NEEDS_TRANS ("Show Info"), true},
            {showLevels, NEEDS_TRANS ("Show Levels"), true},
            {separator, "", true},
            {acousticEditor, NEEDS_TRANS ("Acoustic Editor"), true},
            {testControls, NEEDS_TRANS ("Test Controls"), true},
            {separator, "", true}};
}
