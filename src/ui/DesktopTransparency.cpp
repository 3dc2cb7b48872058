#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/DesktopTransparency.h"

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's X display, lock and loaded X library (XWindowSystem, X11Symbols); checked against this
// version.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "DesktopTransparency was written for JUCE 7.0.5's X11 internals");

bool DesktopTransparency::isShown()
{
    if (!juce::Desktop::canUseSemiTransparentWindows())
        return false;

#if JUCE_LINUX
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto screen = x11->xScreenNumberOfScreen (x11->xDefaultScreenOfDisplay (display));
    const auto selection = juce::XWindowSystemUtilities::Atoms::getIfExists (
        display, ("_NET_WM_CM_S" + juce::String (screen)).toRawUTF8());

    return selection != None && x11->xGetSelectionOwner (display, selection) != None;
#else
    return true;
#endif
}
