#include "cloud/CloudWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
TEST (CloudWorkerTest, RunsTheJobsInTheOrderTheyWerePosted)
{
    CloudWorker worker;
    std::mutex lock;
    std::vector<int> ran;

    for (int i = 0; i < 5; ++i)
        worker.post (
            [&, i] (const std::atomic<bool>&)
            {
                const std::lock_guard<std::mutex> guard (lock);
                ran.push_back (i);
            });

    ASSERT_TRUE (worker.waitUntilIdle (60000)); // a bound for a hang, not a measure
    EXPECT_EQ (ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The shutdown cancels the job under way (its request watches the flag), drops the jobs not
// begun and joins the thread; nothing posted afterwards runs.
TEST (CloudWorkerTest, ShutdownCancelsTheJobUnderWayAndDropsTheRest)
{
    CloudWorker worker;
    std::atomic<bool> started{false}, sawCancel{false}, laterRan{false};

    worker.post (
        [&] (const std::atomic<bool>& cancel)
        {
            started = true;
            while (!cancel.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            sawCancel = true;
        });
    worker.post ([&] (const std::atomic<bool>&) { laterRan = true; });

    while (!started.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    worker.shutdown();
    worker.post ([&] (const std::atomic<bool>&) { laterRan = true; });

    EXPECT_TRUE (sawCancel.load());
    EXPECT_FALSE (laterRan.load());
    EXPECT_TRUE (worker.waitUntilIdle (0));
}
} // namespace
