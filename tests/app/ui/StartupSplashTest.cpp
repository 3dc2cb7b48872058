#include "app/ui/StartupSplash.h"

#include <gtest/gtest.h>

// The splash carries the program's name and its picture, painted before the message loop runs,
// stays in front, and is gone once the program lets it go (when the main window shows).
TEST (StartupSplashTest, NamedPaintedInFrontAndGoneWhenReleased)
{
    auto splash = std::make_unique<StartupSplash>();
    auto* window = splash->getWindow();
    ASSERT_NE (window, nullptr) << "the tests run on a display";

    EXPECT_EQ (window->getName(), "ORV4 - Starting") << "the title a window run finds it by";
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isShowing());

    // Not an empty rectangle: the picture has the name's light pixels on the dark surface.
    const auto picture = window->createComponentSnapshot (window->getLocalBounds());
    int light = 0;

    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
            light += picture.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

    EXPECT_GT (light, 100);

    juce::Component::SafePointer<juce::Component> watched (window);
    splash.reset();
    EXPECT_EQ (watched.getComponent(), nullptr);
}
