#include "app/BackgroundVersionCheck.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

// The shutdown waits, bounded, for the check threads: a check still in its request keeps the wait
// from succeeding; once it returns, the wait ends at once.
TEST (BackgroundVersionCheckTest, TheShutdownWaitEndsWhenTheLastCheckDid)
{
    juce::WaitableEvent release;
    {
        BackgroundVersionCheck check (
            [&release] (const std::atomic<bool>&)
            {
                release.wait (5000);
                return juce::String ("no");
            },
            nullptr);

        EXPECT_FALSE (BackgroundVersionCheck::waitUntilNoneRunning (20)) << "the request is still under way";
    } // deleted: cancelled, but its thread runs on until the request returns

    EXPECT_GE (BackgroundVersionCheck::getRunningCount(), 1);
    release.signal();
    EXPECT_TRUE (BackgroundVersionCheck::waitUntilNoneRunning (5000));
    EXPECT_EQ (BackgroundVersionCheck::getRunningCount(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the dropped answer's message
}

// Deleting the check hands its job the cancel: a request that watches it ends at once, and the
// shutdown's wait with it.
TEST (BackgroundVersionCheckTest, DeletingTheCheckCancelsItsJob)
{
    std::atomic<bool> sawCancel{false};
    {
        BackgroundVersionCheck check (
            [&sawCancel] (const std::atomic<bool>& cancelled)
            {
                while (!cancelled.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                sawCancel = true;
                return juce::String();
            },
            nullptr);
    }

    EXPECT_TRUE (BackgroundVersionCheck::waitUntilNoneRunning (60000));
    EXPECT_TRUE (sawCancel.load());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the dropped answer's message
}
