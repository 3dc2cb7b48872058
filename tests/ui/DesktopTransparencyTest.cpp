#include <gtest/gtest.h>

// With X's own headers, whose macros (None, Bool, True) must come after the test framework's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DesktopTransparency.h"
#include "ui/Utils.h"

namespace
{
/** A compositing manager as far as the desktop tells: a window that owns the screen's compositor
    selection while it lives. */
class FakeCompositor final : public juce::Component
{
public:
    FakeCompositor()
    {
        setSize (10, 10);
        addToDesktop (0);
        own (reinterpret_cast<::Window> (getWindowHandle()));
    }

    ~FakeCompositor() override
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
            display, ("_NET_WM_CM_S" + juce::String (screen)).toRawUTF8());
        x->xSetSelectionOwner (display, selection, window, CurrentTime);
        x->xSync (display, False);
    }
};

/** The call-out panel's top-left corner, outside its rounded outline, as the box paints it, and
    its bottom-right one after its content grew. */
std::pair<juce::Colour, juce::Colour> cornersOfACallOutOver (juce::Component& window)
{
    auto panel = std::make_unique<juce::Component>();
    auto& content = *panel;
    panel->setSize (200, 150);
    auto& box = Utils::LaunchCallOutBox (std::move (panel), window.getScreenBounds().reduced (150, 150), window);
    const auto topLeft = box.createComponentSnapshot (box.getLocalBounds()).getPixelAt (1, 1);
    content.setSize (240, 200); // the box grows with it
    const auto bottomRight =
        box.createComponentSnapshot (box.getLocalBounds()).getPixelAt (box.getWidth() - 2, box.getHeight() - 2);
    box.dismiss();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return {topLeft, bottomRight};
}
} // namespace

// Without a compositor the call-out box (the adapter panel, the device panels, the settings
// dialogs) is a window the desktop shows black where it is clear: it paints what lies beneath it
// there instead. With one it stays clear.
TEST (DesktopTransparencyTest, ACallOutIsOpaqueAtItsCornersOnlyWithoutACompositor)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    const juce::Colour beneath (0xff804020);
    juce::DocumentWindow main ("main", beneath, juce::DocumentWindow::allButtons, true);
    main.setBounds (40, 30, 600, 500);

    // The test's own display runs no compositor.
    ASSERT_FALSE (DesktopTransparency::isShown());
    const auto [topLeft, bottomRight] = cornersOfACallOutOver (main);
    EXPECT_EQ (topLeft, beneath);
    EXPECT_EQ (bottomRight, beneath) << "after the box grew";

    if (!juce::Desktop::canUseSemiTransparentWindows())
        return; // a display that never shows a clear window: always opaque

    FakeCompositor compositor;
    EXPECT_TRUE (DesktopTransparency::isShown());
    EXPECT_EQ (cornersOfACallOutOver (main).first.getAlpha(), 0)
        << "clear where the compositor shows what lies beneath";
}
