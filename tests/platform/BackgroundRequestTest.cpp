#include "platform/BackgroundRequest.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int hangBoundMs = 60000; // a bound for a hang, not a measure

// The shutdown waits for the request's job: a job still in its request keeps the wait from
// succeeding, after its request object went too; once it returns, the wait ends at once.
TEST (BackgroundRequestTest, TheShutdownWaitEndsWhenTheLastRequestDid)
{
    JobRegistry registry;
    JobRunner runner ("requests", 2, registry);
    juce::WaitableEvent release;
    {
        BackgroundRequest request (
            "Version check",
            [&release] (JobStop)
            {
                release.wait (5000);
                return juce::String ("no");
            },
            nullptr, runner);

        EXPECT_FALSE (registry.waitUntilNoneRunning (20)) << "the request is still under way";
    } // deleted: cancelled, but its job runs on until the request returns

    EXPECT_TRUE (registry.anyRunning());
    release.signal();
    EXPECT_TRUE (registry.waitUntilNoneRunning (hangBoundMs));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the dropped answer's message
}

// Deleting the request hands its running job the cancel: a request that watches it ends at once,
// and the shutdown's wait with it.
TEST (BackgroundRequestTest, DeletingTheRequestCancelsItsJob)
{
    JobRegistry registry;
    JobRunner runner ("requests", 2, registry);
    std::atomic<bool> started{false}, sawCancel{false};
    {
        BackgroundRequest request (
            "Version check",
            [&started, &sawCancel] (JobStop cancelled)
            {
                started = true;

                while (!cancelled.requested())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                sawCancel = true;
                return juce::String();
            },
            nullptr, runner);

        while (!started)
            std::this_thread::yield();
    }

    EXPECT_TRUE (registry.waitUntilNoneRunning (hangBoundMs));
    EXPECT_TRUE (sawCancel.load());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the dropped answer's message
}

// The answer reaches the page on the message thread; a stop of the runner (a quit) ends the request
// and drops its answer, so the page is not told of a failure that the quit caused.
TEST (BackgroundRequestTest, TheAnswerArrivesUnlessTheRunnerWasStopped)
{
    JobRegistry registry;
    JobRunner runner ("requests", 2, registry);
    juce::String answered;
    int answers = 0;

    BackgroundRequest answering (
        "Cloud login", [] (JobStop) { return juce::String ("yes"); },
        [&] (const juce::String& answer)
        {
            answered = answer;
            ++answers;
        },
        runner);

    ASSERT_TRUE (turnMessageLoopUntil ([&] { return answering.isDone(); }));
    EXPECT_EQ (answered, "yes");

    std::atomic<bool> started{false};
    BackgroundRequest stopped (
        "Cloud login",
        [&started] (JobStop cancelled)
        {
            started = true;

            while (!cancelled.requested())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            return juce::String(); // what a cancelled request gives: no answer
        },
        [&] (const juce::String&) { ++answers; }, runner);

    while (!started)
        std::this_thread::yield();

    registry.stopAll();
    ASSERT_TRUE (registry.waitUntilNoneRunning (hangBoundMs));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (stopped.isDone());
    EXPECT_EQ (answers, 1);
}
} // namespace
