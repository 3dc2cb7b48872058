/*
 * Both must hold: JUCE can make such windows, and the selection has an owner.
 */
#include "ui/DesktopTransparency.h"

#include "ui/ScreenSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool DesktopTransparency::isShown()
{
    return juce::Desktop::canUseSemiTransparentWindows() && ScreenSelection::isOwned ("_NET_WM_CM_S");
}
