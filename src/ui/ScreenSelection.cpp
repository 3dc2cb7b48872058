#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/ScreenSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's X display, lock and loaded X library (XWindowSystem, X11Symbols), as its own tray icon
// uses them; checked against this version.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "ScreenSelection was written for JUCE 7.0.5's X11 internals");

bool ScreenSelection::isOwned (const char* prefix)
{
#if JUCE_LINUX
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto screen = x11->xScreenNumberOfScreen (x11->xDefaultScreenOfDisplay (display));
    const auto selection =
        juce::XWindowSystemUtilities::Atoms::getIfExists (display, (prefix + juce::String (screen)).toRawUTF8());

    return selection != None && x11->xGetSelectionOwner (display, selection) != None;
#else
    juce::ignoreUnused (prefix);
    return true;
#endif
}
