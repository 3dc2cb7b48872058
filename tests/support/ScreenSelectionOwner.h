#pragma once

// With X's own headers, whose macros (None, Bool, True) must come after the test framework's:
// include this after <gtest/gtest.h>.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

/** One of the desktop's managers as far as the display tells (a panel's tray, a compositor): a
    window of its own that owns the default screen's selection "<prefix><screen>" while it lives. */
class ScreenSelectionOwner final : public juce::Component
{
public:
    explicit ScreenSelectionOwner (const char* selectionPrefix) : prefix (selectionPrefix)
    {
        setSize (10, 10);
        addToDesktop (0);
        own (reinterpret_cast<::Window> (getWindowHandle()));
    }

    ~ScreenSelectionOwner() override
    {
        own (None);
        removeFromDesktop();
    }

private:
    void own (::Window window) const
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        const auto screen = x->xScreenNumberOfScreen (x->xDefaultScreenOfDisplay (display));
        const auto selection =
            juce::XWindowSystemUtilities::Atoms::getCreating (display, (prefix + juce::String (screen)).toRawUTF8());
        x->xSetSelectionOwner (display, selection, window, CurrentTime);
        x->xSync (display, False);
    }

    const juce::String prefix;
};
