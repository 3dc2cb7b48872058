#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

/** Ends the test run when one test runs far longer than any test should (a hang), after it wrote the
    test's name and every thread's stack (through gdb, when the machine has it) to the error output.
    A hung test would otherwise only show as the time-out of its whole shard. */
class TestWatchdog final : public ::testing::EmptyTestEventListener
{
public:
    explicit TestWatchdog (std::chrono::seconds limitToUse) : limit (limitToUse)
    {
        watcher = std::thread ([this] { watch(); });
    }

    ~TestWatchdog() override
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    /** The limit from ORV_TEST_WATCHDOG_SECONDS, else the given one; 0 turns the watchdog off. */
    static std::chrono::seconds limitFromEnvironment (std::chrono::seconds fallback)
    {
        if (const char* text = std::getenv ("ORV_TEST_WATCHDOG_SECONDS"))
            return std::chrono::seconds (std::atol (text));
        return fallback;
    }

    void OnTestStart (const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> guard (lock);
        running = std::string (info.test_suite_name()) + "." + info.name();
        started = std::chrono::steady_clock::now();
        ++generation;
        wake.notify_all();
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> guard (lock);
        running.clear();
        ++generation;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (!stopping)
        {
            if (running.empty())
            {
                wake.wait (guard);
                continue;
            }

            const auto watched = generation;
            const auto deadline = started + limit;

            if (wake.wait_until (guard, deadline, [&] { return stopping || generation != watched; }))
                continue;

            std::fprintf (stderr, "\n== %s still runs after %lld s: the run stops here\n", running.c_str(),
                          static_cast<long long> (limit.count()));
            std::fflush (stderr);
            guard.unlock(); // the stacks show where the test is, not this lock
            printStacks();
            std::_Exit (124);
        }
    }

    static void printStacks()
    {
        const auto command = "gdb -p " + std::to_string (::getpid()) +
                             " -batch -nx -ex 'thread apply all bt' 1>&2 2>/dev/null < /dev/null";

        if (std::system ("command -v gdb > /dev/null 2>&1") == 0)
            (void)std::system (command.c_str());
    }

    const std::chrono::seconds limit;
    std::mutex lock;
    std::condition_variable wake;
    std::string running;
    std::chrono::steady_clock::time_point started;
    long generation = 0;
    bool stopping = false;
    std::thread watcher;
};
