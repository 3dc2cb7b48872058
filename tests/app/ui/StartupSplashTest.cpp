#include "app/ui/StartupSplash.h"
#include "support/LogCapture.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

// The splash carries the program's name and its picture, painted before the message loop runs,
// and stays in front.
TEST (StartupSplashTest, NamedPaintedAndInFront)
{
    StartupSplash splash;
    auto* window = splash.getWindow();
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
}

// Let go when the main window shows, the splash stays a while longer, then goes by itself and says
// so in the log; shown and closed are each logged once.
TEST (StartupSplashTest, StaysAfterItIsLetGoThenClosesAndSaysSo)
{
    LogCapture log;
    StartupSplash splash;
    ASSERT_NE (splash.getWindow(), nullptr);
    splash.logShown();
    EXPECT_EQ (log.count ("Window shown: ORV4 - Starting"), 1);

    splash.closeLater();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (splash.getWindow(), nullptr) << "the splash stays after the main window shows";
    EXPECT_TRUE (splash.getWindow()->isShowing());
    EXPECT_EQ (log.count ("Window closed: ORV4 - Starting"), 0);

    EXPECT_TRUE (turnMessageLoopUntil ([&splash] { return splash.getWindow() == nullptr; }));
    EXPECT_EQ (log.count ("Window closed: ORV4 - Starting"), 1);
    EXPECT_EQ (log.getLines().indexOf ("Window shown: ORV4 - Starting"), 0);
}

// A quit before it has gone closes it with the program.
TEST (StartupSplashTest, AQuitBeforeItWentClosesIt)
{
    LogCapture log;
    juce::Component::SafePointer<juce::Component> watched;
    {
        StartupSplash splash;
        watched = splash.getWindow();
        ASSERT_NE (watched.getComponent(), nullptr);
        splash.closeLater();
    }
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_EQ (log.count ("Window closed: ORV4 - Starting"), 1);
}
