/*
 * Checks how a team runs the numbered pieces of a run: one call for each index, a piece's
 * exception handed to the caller of run(), and an overlapping run kept on its caller's thread. The
 * counts are read right after run(), which relies on it returning only once its pieces have ended.
 */
#include "platform/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>

TEST (WorkerTeam, EveryPieceRunsOnceInEachRun)
{
    for (const int helpers : {0, 1, 3})
    {
        SCOPED_TRACE (helpers);
        WorkerTeam team (helpers);

        for (const size_t count : {0u, 1u, 2u, 97u})
        {
            // Atomic because pieces may run on several threads at once; with a count of 0 the run
            // just has to return.
            std::vector<std::atomic<int>> calls (count);
            team.run (count, [&] (size_t i) { ++calls[i]; });

            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ (calls[i].load(), 1) << "piece " << i << " of " << count;
        }
    }
}

TEST (WorkerTeam, APieceThatThrowsEndsTheRunWithItsExceptionAndTheTeamGoesOn)
{
    WorkerTeam team (2);
    std::atomic<int> ran{0};

    EXPECT_THROW (team.run (50,
                            [&] (size_t i)
                            {
                                ++ran;

                                if (i == 3)
                                    throw std::runtime_error ("piece 3");
                            }),
                  std::runtime_error);

    // The lower bound relies on pieces being taken in index order: 0, 1 and 2 go before 3, which
    // counts itself before it throws.
    EXPECT_GE (ran.load(), 4);
    EXPECT_LE (ran.load(), 50);

    std::atomic<int> after{0};
    team.run (10, [&] (size_t) { ++after; });
    EXPECT_EQ (after.load(), 10);
}

// A second run while one goes does its pieces on its own thread: it never waits for the first.
TEST (WorkerTeam, ARunAskedForWhileAnotherGoesWorksAlone)
{
    WorkerTeam team (2);
    std::promise<void> secondEnded;
    auto secondHasEnded = secondEnded.get_future().share();
    std::atomic<bool> firstStarted{false};
    std::set<std::thread::id> secondThreads;

    auto first = std::async (std::launch::async,
                             [&]
                             {
                                 team.run (3,
                                           [&] (size_t)
                                           {
                                               firstStarted = true;
                                               // Holds the first run open until the second has
                                               // ended; if the second waited for the first, neither
                                               // would finish.
                                               secondHasEnded.wait();
                                           });
                             });

    while (!firstStarted)
        std::this_thread::yield();

    team.run (5, [&] (size_t) { secondThreads.insert (std::this_thread::get_id()); });
    secondEnded.set_value();
    first.get();

    EXPECT_EQ (secondThreads, std::set<std::thread::id> ({std::this_thread::get_id()}));
}
