// The quit ends JUCE's message loop at once, also when the turn that handles it ran a modal loop of
// its own (a question answered just before the quit, as File > Exit after an editor's "Save
// settings"): JUCE's loop then counts the turn as one that ran nothing and, the quit having
// stopped every further message, waits for the window system's next event before it looks at the
// quit again. Each case runs the message loop to its end, which a process does once: in a process
// of its own.

#include "app/ui/MessageLoopWake.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace
{
/** The message loop of a fresh process, run until it ends, after the work was posted to it; the
    process then exits with 0. An alarm ends a loop that never ends. */
void runLoopAfter (std::function<void()> work)
{
    ::alarm (30); // a bound for a loop that never ends, not a measure
    juce::MessageManager::callAsync (std::move (work));
    juce::MessageManager::getInstance()->runDispatchLoop();
    std::_Exit (0);
}
} // namespace

TEST (MessageLoopWake, AQuitAfterAModalLoopInTheSameTurnEndsTheLoop)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case
    {
        const char* name;
        std::function<void (MessageLoopWake&)> turn;
    };

    const Case cases[] = {
        {"a modal loop, then the quit",
         [] (MessageLoopWake& wake)
         {
             juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // a question, answered
             wake.quit();
         }},
        {"the quit alone", [] (MessageLoopWake& wake) { wake.quit(); }},
        {"the quit inside a modal loop",
         [] (MessageLoopWake& wake)
         {
             juce::MessageManager::callAsync ([&wake] { wake.quit(); }); // a signal while a question is open
             juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EXIT (
            {
                MessageLoopWake wake;
                runLoopAfter ([&wake, &c] { c.turn (wake); });
            },
            ::testing::ExitedWithCode (0), "");
    }
}

// What must reach the loop from where no message may be posted (a signal handler, another thread in
// the window system's library) comes as a wake: the turn it brings runs the wake's function, once
// for the wakes that came before it, and no turn runs it without one.
TEST (MessageLoopWake, TheTurnAWakeBringsRunsItsFunctionOnceForTheWakesBeforeIt)
{
    int runs = 0;
    MessageLoopWake wake ([&runs] { ++runs; });
    const auto oneTurn = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); };

    oneTurn();
    EXPECT_EQ (runs, 0) << "no wake, nothing run";

    std::thread other (
        [&wake]
        {
            wake.wake();
            wake.wake();
        });
    other.join();
    oneTurn();
    EXPECT_EQ (runs, 1);

    oneTurn();
    EXPECT_EQ (runs, 1) << "each wake is read once";

    wake.wake();
    oneTurn();
    EXPECT_EQ (runs, 2);
}
