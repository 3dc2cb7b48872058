#include "app/ui/BareXServer.h"
#include "support/TestWatchdog.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // No test takes more than seconds, also under a sanitizer: one that runs for minutes hangs.
    if (const auto limit = TestWatchdog::limitFromEnvironment (std::chrono::seconds (180)); limit.count() > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append (new TestWatchdog (limit));

    // The window tests run under Xvfb, where no window manager made the atoms JUCE asks for.
    prepareBareXServer();
    ignoreXErrorsOutsideAnApplication();
    // A message manager for the change broadcasters; tests dispatch its messages themselves.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
