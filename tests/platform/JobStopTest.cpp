/*
 * Checks that a stop, taken from a job or made by default, is seen by a wait that sleeps in slices
 * of at most JobStop::pollMs. No real time passes: the wait sleeps through a recording sleeper,
 * which keeps each slice and can request the stop between two of them. The job is never run, since
 * signalling it is enough to turn the flag that its stops read.
 */
#include "platform/JobStop.h"

#include "platform/RunnerJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace
{
/** Sleeps nothing; keeps the slices asked for and may act after each. */
class RecordingSleeper final : public Sleeper
{
public:
    void sleepMs (int milliseconds) override
    {
        slices.push_back (milliseconds);

        // The count includes the slice just recorded, so 3 means that three sleeps were asked for.
        if (afterSlice != nullptr)
            afterSlice (static_cast<int> (slices.size()));
    }

    int total() const
    {
        int sum = 0;

        for (const auto slice : slices)
            sum += slice;

        return sum;
    }

    std::vector<int> slices;
    std::function<void (int slicesSoFar)> afterSlice;
};

/** A job that is never run: only its stop is looked at. */
class IdleJob final : public RunnerJob
{
public:
    IdleJob() : RunnerJob ("Idle") {}

private:
    void perform() override {}
};
} // namespace

TEST (JobStopTest, ADefaultStopIsNeverRequestedAndWaitsItsWholeLength)
{
    const JobStop never;
    EXPECT_FALSE (never.canBeRequested());
    EXPECT_FALSE (never.requested());

    // The lengths lie around the slice limit: 0 must add up to no sleep at all, and pollMs + 1
    // needs at least two slices, as none may exceed pollMs.
    for (const int ms : {0, 1, JobStop::pollMs, JobStop::pollMs + 1, 1000})
    {
        RecordingSleeper sleeper;
        EXPECT_TRUE (never.waitUnlessRequested (ms, sleeper)) << ms;
        EXPECT_EQ (sleeper.total(), ms) << ms;

        for (const auto slice : sleeper.slices)
            EXPECT_LE (slice, JobStop::pollMs) << ms;
    }
}

TEST (JobStopTest, AStopOfAJobReportsTheJobsRequestAlsoInCopiesMadeBefore)
{
    IdleJob job;
    // Taken before the request on purpose: it must follow the job's flag, not keep the value it
    // had here.
    const auto before = job.jobStop();
    EXPECT_TRUE (before.canBeRequested());
    EXPECT_FALSE (before.requested());

    job.signalJobShouldExit(); // as a cancel or a quit asks

    EXPECT_TRUE (before.requested());
    EXPECT_TRUE (job.jobStop().requested());
}

TEST (JobStopTest, AWaitEndsWithinAPollOfTheStop)
{
    constexpr int stopAfterSlices = 3;
    IdleJob job;
    const auto stop = job.jobStop();
    RecordingSleeper sleeper;
    sleeper.afterSlice = [&job] (int slices)
    {
        if (slices == stopAfterSlices)
            job.signalJobShouldExit();
    };

    EXPECT_FALSE (stop.waitUnlessRequested (60000, sleeper));
    EXPECT_EQ (sleeper.slices.size(), static_cast<size_t> (stopAfterSlices)) << "no slice after the stop";
    EXPECT_LE (sleeper.total(), stopAfterSlices * JobStop::pollMs);
}

TEST (JobStopTest, AWaitAfterTheStopSleepsNothing)
{
    IdleJob job;
    job.signalJobShouldExit();
    RecordingSleeper sleeper;

    EXPECT_FALSE (job.jobStop().waitUnlessRequested (60000, sleeper));
    EXPECT_TRUE (sleeper.slices.empty());
}
