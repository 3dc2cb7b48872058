#include "app/ui/SystemTrayHost.h"

#include <gtest/gtest.h>

#include "support/ScreenSelectionOwner.h"

TEST (SystemTrayHostTest, ATrayIsPresentWhileAManagerOwnsTheScreensSelection)
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    // The test's own display runs no panel.
    ASSERT_FALSE (SystemTrayHost::isPresent());

    {
        ScreenSelectionOwner manager ("_NET_SYSTEM_TRAY_S"); // a panel's tray manager
        EXPECT_TRUE (SystemTrayHost::isPresent());
    }

    EXPECT_FALSE (SystemTrayHost::isPresent()) << "the manager has gone";
}
