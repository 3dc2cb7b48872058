#include <gtest/gtest.h>

#include "support/ScreenSelectionOwner.h"
#include "ui/DesktopTransparency.h"
#include "ui/Utils.h"

namespace
{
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

    ScreenSelectionOwner compositor ("_NET_WM_CM_S"); // a compositing manager
    EXPECT_TRUE (DesktopTransparency::isShown());
    EXPECT_EQ (cornersOfACallOutOver (main).first.getAlpha(), 0)
        << "clear where the compositor shows what lies beneath";
}
