#include "calibration/OptimiserProcess.h"
#include "sim/SimSleeper.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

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
} // namespace
