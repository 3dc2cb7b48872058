#include "platform/JobRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int hangBoundMs = 60000; // a bound for a hang, not a measure

/** Holds a job until the test lets it go. */
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;

    void waitUntilOpen (const RunnerJob& job)
    {
        std::unique_lock<std::mutex> hold (lock);
        entered = true;
        changed.notify_all();
        changed.wait (hold, [&] { return open || job.shouldExit(); });
    }

    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [this] { return entered; });
    }

    /** A stop came: the waiting job looks at its flag again. */
    void wake()
    {
        const std::lock_guard<std::mutex> hold (lock);
        changed.notify_all();
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            open = true;
        }
        changed.notify_all();
    }
};

/** A job that waits at its gate until it is opened or the job is asked to end. */
class GatedJob final : public RunnerJob
{
public:
    GatedJob (Gate& g, bool protects = false) : RunnerJob ("gated", protects), gate (g) {}

private:
    void perform() override { gate.waitUntilOpen (*this); }

    Gate& gate;
};

TEST (JobRunnerTest, ARunnerOfOneThreadRunsItsJobsInTheOrderGiven)
{
    JobRegistry registry;
    JobRunner serial ("serial", 1, registry);
    std::mutex lock;
    std::vector<int> ran;

    for (int i = 0; i < 6; ++i)
        serial.run ("step",
                    [&, i] (RunnerJob&)
                    {
                        const std::lock_guard<std::mutex> hold (lock);
                        ran.push_back (i);
                    });

    ASSERT_TRUE (serial.waitUntilIdle (hangBoundMs));
    EXPECT_EQ (ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE (registry.anyRunning());
}

// The registry is what a quit asks: a job counts from the moment it is handed over (waiting jobs
// included) until nothing of it is left, and a stop reaches the running job's flag and drops the
// waiting one without running it.
TEST (JobRunnerTest, TheRegistryHoldsEveryJobUntilItHasGoneAndAStopEndsThem)
{
    JobRegistry registry;
    JobRunner serial ("serial", 1, registry);
    Gate gate;
    std::atomic<bool> flagSeen{false}, waitingRan{false};

    auto held = std::make_shared<int> (0);
    std::weak_ptr<int> heldByJob = held;

    serial.run ("first",
                [&, held = std::move (held)] (RunnerJob& job)
                {
                    gate.waitUntilOpen (job);
                    flagSeen = job.jobStop().requested();
                });
    serial.run ("second", [&] (RunnerJob&) { waitingRan = true; });

    gate.waitUntilEntered();
    EXPECT_TRUE (registry.anyRunning());
    EXPECT_TRUE (registry.anyRunning (&serial));
    EXPECT_EQ (registry.getNames(), juce::StringArray ({"first", "second"}));

    registry.stopAll();
    gate.wake();

    ASSERT_TRUE (registry.waitUntilNoneRunning (hangBoundMs));
    EXPECT_TRUE (flagSeen) << "the flag a request watches turns with shouldExit()";
    EXPECT_FALSE (waitingRan) << "a job asked to end before it began never runs";
    EXPECT_TRUE (heldByJob.expired()) << "what a job holds goes before it counts as ended";
}

TEST (JobRunnerTest, ARunnersQuestionsAndStopsConcernItsOwnJobsOnly)
{
    JobRegistry registry;
    JobRunner first ("first", 1, registry), second ("second", 1, registry);
    Gate firstGate, secondGate;

    first.run (std::make_unique<GatedJob> (firstGate));
    second.run (std::make_unique<GatedJob> (secondGate, true));
    firstGate.waitUntilEntered();
    secondGate.waitUntilEntered();

    EXPECT_TRUE (registry.anyProtectsDevice());
    first.stopAll();
    firstGate.wake();
    ASSERT_TRUE (first.waitUntilIdle (hangBoundMs));
    EXPECT_FALSE (first.isBusy());
    EXPECT_TRUE (second.isBusy()) << "the other runner's job was not asked to end";

    secondGate.release();
    ASSERT_TRUE (second.waitUntilIdle (hangBoundMs));
    EXPECT_FALSE (registry.anyProtectsDevice());
}

// Deleting a runner waits for its running job, however long it takes, and never kills it; it takes
// no job afterwards.
TEST (JobRunnerTest, ShutdownWaitsForTheRunningJobAndTakesNoMore)
{
    JobRegistry registry;
    JobRunner runner ("runner", 2, registry);
    std::atomic<bool> started{false}, ended{false}, lateRan{false};

    runner.run ("slow",
                [&] (RunnerJob& job)
                {
                    started = true;

                    // Ends a while after its stop, as a request that finishes its exchange.
                    while (!job.shouldExit())
                        std::this_thread::yield();

                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                    ended = true;
                });

    while (!started)
        std::this_thread::yield();

    runner.shutdown();
    EXPECT_TRUE (ended);
    EXPECT_FALSE (registry.anyRunning());

    runner.run ("late", [&] (RunnerJob&) { lateRan = true; });
    EXPECT_FALSE (registry.anyRunning());
    EXPECT_FALSE (lateRan);
}
// A job the caller keeps stays in the registry after its work returned, until the caller deletes
// it (after release()); a stop of every job is counted, for what outlives its job; a closed runner
// takes no such job either.
TEST (JobRunnerTest, AJobTheCallerKeepsCountsUntilTheCallerLetsItGo)
{
    JobRegistry registry;
    JobRunner runner ("kept", 1, registry);
    Gate gate;
    auto job = std::make_unique<GatedJob> (gate);

    ASSERT_TRUE (runner.run (*job));
    gate.waitUntilEntered();
    const int stops = registry.getStopsOfAll();
    registry.stopAll();
    gate.wake();
    EXPECT_EQ (registry.getStopsOfAll(), stops + 1);
    runner.stopAll();
    EXPECT_EQ (registry.getStopsOfAll(), stops + 1) << "a runner's own stop is not a stop of every job";

    runner.release (*job); // the work has returned and the pool let go of the job
    EXPECT_TRUE (registry.anyRunning()) << "the caller still holds the job";
    job.reset();
    EXPECT_FALSE (registry.anyRunning());

    runner.shutdown();
    GatedJob late (gate);
    EXPECT_FALSE (runner.run (late));
    EXPECT_FALSE (registry.anyRunning());
    runner.release (late);
}
} // namespace
