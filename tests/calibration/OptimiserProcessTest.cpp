#include "calibration/OptimiserProcess.h"
#include "platform/JobRegistry.h"
#include "sim/SimSleeper.h"

#include "support/ChildAllocationTrap.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int timeoutMs = 30000;

class OptimiserProcessRun : public testing::Test
{
protected:
    /** A shell script written as a plain file, without the execute permission. */
    juce::File script (const juce::String& body)
    {
        const auto file = folder["program.sh"];
        EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        return file;
    }

    /** The threads of this process. */
    static int threadCount()
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    /** Waits (within a bound for a broken run, not a measure) until the process has `count`
        threads: a joined thread leaves the system's list a moment after its join. */
    static bool settlesAt (int count)
    {
        for (int i = 0; i < 5000 && threadCount() != count; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return threadCount() == count;
    }

    TempFolder folder;
    OptimiserProcess process;
};

TEST_F (OptimiserProcessRun, AProgramWithoutExecutePermissionIsMadeExecutableAndRun)
{
    ASSERT_TRUE (process.start (script ("echo ran $1 $2; exit 7"), {"6", "3"}));
    EXPECT_EQ (process.getOutcome(), OptimiserProcess::Outcome::running);
    EXPECT_EQ (process.waitForExit (timeoutMs), OptimiserProcess::Outcome::exited);
    EXPECT_EQ (process.getExitCode(), 7);
    EXPECT_FALSE (process.succeeded());
    EXPECT_EQ (process.getOutputTail(), "ran 6 3\n");
}

TEST_F (OptimiserProcessRun, ThePipeIsDrainedAndOnlyTheLastBytesKept)
{
    // 256 KiB on stdout and stderr: more than a pipe holds, so an undrained program would stall.
    ASSERT_TRUE (
        process.start (script ("head -c 131072 /dev/zero | tr '\\0' a; head -c 131072 /dev/zero | tr '\\0' b >&2; "
                               "echo END"),
                       {}));
    EXPECT_EQ (process.waitForExit (timeoutMs), OptimiserProcess::Outcome::exited);
    EXPECT_TRUE (process.succeeded());

    const auto tail = process.getOutputTail();
    EXPECT_EQ (static_cast<size_t> (tail.getNumBytesAsUTF8()), OptimiserProcess::keptOutputBytes);
    EXPECT_TRUE (tail.endsWith ("bbbEND\n"));
}

// A program that leaves a child of its own behind, holding its output open: the wait ends with
// the program, its output is all there, and no reader is left waiting on the pipe once the run's
// object has gone.
TEST_F (OptimiserProcessRun, AChildHoldingTheOutputOpenLeavesNothingRunning)
{
    const auto childPid = folder["child.pid"];
    const auto threads = threadCount();

    {
        OptimiserProcess run;
        ASSERT_TRUE (run.start (
            script ("echo before; sleep 600 & echo $! > '" + childPid.getFullPathName() + "'; echo after"), {}));
        EXPECT_EQ (run.waitForExit (timeoutMs), OptimiserProcess::Outcome::exited);
        EXPECT_TRUE (run.succeeded());
        EXPECT_EQ (run.getOutputTail(), "before\nafter\n");
        EXPECT_FALSE (JobRegistry::process().getNames().contains ("Optimiser output"));
    }

    EXPECT_TRUE (settlesAt (threads)) << "a thread is still reading the output";

    const auto pid = childPid.loadFileAsString().trim().getIntValue();
    ASSERT_GT (pid, 1);
    ::kill (pid, SIGKILL);
}

// A stop of the registry (a quit) ends the reading at once while the program still runs; ending
// the program is then its owner's part.
TEST_F (OptimiserProcessRun, AStopOfTheRegistryEndsTheReadingOfARunningProgram)
{
    ASSERT_TRUE (process.start (script ("echo started; exec sleep 600"), {}));
    ASSERT_TRUE (JobRegistry::process().getNames().contains ("Optimiser output"));

    JobRegistry::process().stopAll();

    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (timeoutMs)); // a bound for a broken run, not a measure
    EXPECT_EQ (process.getOutcome(), OptimiserProcess::Outcome::running);
    process.kill();
}

TEST_F (OptimiserProcessRun, AProgramEndedByASignalHasCrashed)
{
    ASSERT_TRUE (process.start (script ("kill -SEGV $$"), {}));
    EXPECT_EQ (process.waitForExit (timeoutMs), OptimiserProcess::Outcome::crashed);
    EXPECT_FALSE (process.succeeded());
}

TEST_F (OptimiserProcessRun, AHangIsKilledAtTheTimeOutWithoutWaitingRealTime)
{
    sim::SimSleeper sleeper;
    OptimiserProcess hanging (sleeper);
    ASSERT_TRUE (hanging.start (script ("exec sleep 60"), {}));

    EXPECT_EQ (hanging.waitForExit (2000), OptimiserProcess::Outcome::timedOut);
    EXPECT_EQ (sleeper.getElapsedMs(), 2000);
    EXPECT_EQ (hanging.getExitCode(), -1);
    EXPECT_FALSE (hanging.succeeded());
}

TEST_F (OptimiserProcessRun, AMissingProgramIsNotStarted)
{
    EXPECT_FALSE (process.startRoomOptimiser (folder.get(), 1, 1));
    EXPECT_EQ (process.getOutcome(), OptimiserProcess::Outcome::notStarted);
    EXPECT_EQ (process.waitForExit (timeoutMs), OptimiserProcess::Outcome::notStarted);
    EXPECT_FALSE (process.succeeded());
}

TEST_F (OptimiserProcessRun, ASecondStartWhileRunningIsRefused)
{
    const auto program = script ("exec sleep 60");
    ASSERT_TRUE (process.start (program, {}));
    EXPECT_FALSE (process.start (program, {}));
    process.kill();
    EXPECT_EQ (process.getOutcome(), OptimiserProcess::Outcome::timedOut);
}

TEST_F (OptimiserProcessRun, EveryStartRunsWhileOtherThreadsAllocate)
{
    // A child that used the allocator between its fork and its exec could hang there when another
    // thread held the allocator's lock at the fork: such a start never runs its program. Whether a
    // child hangs depends on the timing; the trap fails every start whose child allocates at all.
    constexpr int starts = 200;
    constexpr int allocatingThreads = 6;
    constexpr int boundMs = 20000; // only a hung start comes near it

    const ChildAllocationTrap trap;
    std::atomic<bool> stop{false};
    std::vector<std::thread> allocators;
    for (int t = 0; t < allocatingThreads; ++t)
        allocators.emplace_back (
            [&stop]
            {
                while (!stop.load())
                {
                    std::vector<std::unique_ptr<char[]>> blocks;
                    for (int i = 0; i < 1000; ++i)
                        blocks.push_back (std::make_unique<char[]> (static_cast<size_t> (8 + (i % 32) * 8)));
                }
            });

    const auto program = script ("echo x");
    for (int i = 0; i < starts; ++i)
    {
        OptimiserProcess run;
        if (!run.start (program, {}))
        {
            ADD_FAILURE() << "start " << i << " was refused";
            break;
        }

        const auto outcome = run.waitForExit (boundMs);
        if (outcome != OptimiserProcess::Outcome::exited || run.getOutputTail() != "x\n")
        {
            ADD_FAILURE() << "start " << i << " did not run its program: outcome " << static_cast<int> (outcome)
                          << ", exit code " << run.getExitCode() << ", output \"" << run.getOutputTail() << "\"";
            break;
        }
    }

    stop = true;
    for (auto& allocator : allocators)
        allocator.join();
}
} // namespace
