#include "cloud/CloudTimers.h"
#include "platform/JobRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
constexpr int boundMs = 60000; // a bound for a broken run, not a measure
constexpr int minutesMs = 600000;

/** Timers whose ticks are told by the test what to do: timer `blocking` stands for a request
    that only its stop flag ends; every other timer counts its ticks. */
class CloudTimersTest : public testing::Test
{
protected:
    static constexpr int blocking = 1;
    static constexpr int counting = 2;

    CloudTimersTest()
    {
        timers = std::make_unique<CloudTimers> (
            [this] (int id)
            {
                if (id != blocking)
                {
                    ++counted;
                    countedTick.signal();
                    return;
                }

                blockingStarted.signal();
                const auto& stop = timers->stopping();

                for (int i = 0; i < boundMs && !stop.load(); ++i)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                endedByStop += stop.load() ? 1 : 0;
            });
    }

    ~CloudTimersTest() override { timers.reset(); }

    static bool hasJob() { return JobRegistry::process().getNames().contains ("Cloud timers"); }

    std::unique_ptr<CloudTimers> timers;
    juce::WaitableEvent blockingStarted, countedTick;
    std::atomic<int> endedByStop{0}, counted{0};
};

// A tick is a job of the program's registry, which is what a quit asks and stops: the stop ends
// the tick's request at once, and no job of the timers is left.
TEST_F (CloudTimersTest, ATickIsAJobWhoseRequestAStopOfTheRegistryEnds)
{
    EXPECT_FALSE (hasJob()) << "no job while no timer runs";
    timers->start (blocking, 1);
    ASSERT_TRUE (blockingStarted.wait (boundMs));
    ASSERT_TRUE (hasJob());

    JobRegistry::process().stopAll();

    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (boundMs));
    EXPECT_EQ (endedByStop.load(), 1);
    EXPECT_FALSE (hasJob());
}

// Between two ticks the job only waits: a quit then ends it at once, not after the period. The
// timers tick no more until one is started again.
TEST_F (CloudTimersTest, AQuitBetweenTwoTicksEndsTheWaitAtOnce)
{
    timers->start (counting, minutesMs);
    ASSERT_TRUE (hasJob());

    JobRegistry::process().stopAll();

    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (boundMs));
    EXPECT_EQ (counted.load(), 0);

    timers->start (counting, 1);
    EXPECT_TRUE (countedTick.wait (boundMs));
}

// Stopping a timer waits for its tick in progress and ends that tick's request early; the other
// timer goes on ticking, and the object's end leaves no job.
TEST_F (CloudTimersTest, AStopWaitsForTheTickItEndsAndTheOtherTimerGoesOn)
{
    timers->start (blocking, 1);
    ASSERT_TRUE (blockingStarted.wait (boundMs));
    timers->start (counting, 1);

    timers->stop (blocking);

    EXPECT_EQ (endedByStop.load(), 1) << "the stop returned after the tick it ended";
    EXPECT_FALSE (timers->isRunning (blocking));
    EXPECT_TRUE (timers->isRunning (counting));
    countedTick.reset();
    EXPECT_TRUE (countedTick.wait (boundMs));

    timers.reset();
    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (boundMs));
}
} // namespace
