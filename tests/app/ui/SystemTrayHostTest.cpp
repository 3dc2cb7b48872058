#include "app/ui/SystemTrayHost.h"

#include <gtest/gtest.h>

// With X's own headers, whose macros (None, Bool, True) must come after the test framework's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** A tray manager as a panel is one: a window of its own that owns the screen's tray selection
    while it lives. */
class FakeTrayManager final : public juce::Component
{
public:
    FakeTrayManager()
    {
        setSize (10, 10);
        addToDesktop (0);
        own (reinterpret_cast<::Window> (getWindowHandle()));
    }

    ~FakeTrayManager() override
    {
        own (None);
        removeFromDesktop();
    }

private:
    static void own (::Window window)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        const auto screen = x->xScreenNumberOfScreen (x->xDefaultScreenOfDisplay (display));
        const auto selection = juce::XWindowSystemUtilities::Atoms::getCreating (
            display, ("_NET_SYSTEM_TRAY_S" + juce::String (screen)).toRawUTF8());
        x->xSetSelectionOwner (display, selection, window, CurrentTime);
        x->xSync (display, False);
    }
};
} // namespace

TEST (SystemTrayHostTest, ATrayIsPresentWhileAManagerOwnsTheScreensSelection)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    // The test's own display runs no panel.
    ASSERT_FALSE (SystemTrayHost::isPresent());

    {
        FakeTrayManager manager;
        EXPECT_TRUE (SystemTrayHost::isPresent());
    }

    EXPECT_FALSE (SystemTrayHost::isPresent()) << "the manager has gone";
}
