/*
 * Splits a run into numbered pieces, which the helpers and the caller claim from one atomic
 * counter until it reaches the count. A run publishes its job under the lock and raises the
 * generation; each helper wakes on the new generation, takes pieces and counts itself off. The
 * first exception caught is kept for the caller, who rethrows it once the helpers are done.
 */
#include "platform/WorkerTeam.h"

#include <algorithm>
#include <utility>

WorkerTeam::WorkerTeam (int helpers)
{
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back ([this] { helperLoop(); });
}

WorkerTeam::~WorkerTeam()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Set under the lock, so that a helper between testing its condition and falling asleep
        // cannot miss the wake.
        stopping = true;
    }

    wake.notify_all();

    for (auto& thread : threads)
        thread.join();
}

WorkerTeam& WorkerTeam::forSetupSections()
{
    // Eight processors give 3 helpers and one gives none; an unknown count is reported as 0, and
    // the resulting -1 is raised to 0.
    static WorkerTeam team (std::clamp (static_cast<int> (std::thread::hardware_concurrency()) - 1, 0, 3));
    return team;
}

void WorkerTeam::run (size_t count, const std::function<void (size_t)>& work)
{
    std::unique_lock<std::mutex> turn (runLock, std::try_to_lock);

    if (!turn.owns_lock() || threads.empty() || count < 2)
    {
        for (size_t i = 0; i < count; ++i)
            work (i);

        return;
    }

    {
        std::lock_guard<std::mutex> guard (lock);
        job = &work;
        pieceCount = count;
        nextPiece = 0;
        // Every helper is counted, even one that finds no piece left, so none still reads job or
        // pieceCount when the next run changes them.
        helpersWorking = static_cast<int> (threads.size());
        failure = nullptr;
        ++generation;
    }

    wake.notify_all();
    takePieces();

    std::unique_lock<std::mutex> guard (lock);
    ended.wait (guard, [this] { return helpersWorking == 0; });
    job = nullptr;

    if (auto thrown = std::exchange (failure, nullptr))
        std::rethrow_exception (thrown);
}

void WorkerTeam::helperLoop()
{
    unsigned long seen = 0;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            // Comparing generations lets a helper that reaches the wait after the notification
            // still see the run.
            wake.wait (guard, [&] { return stopping || generation != seen; });

            if (stopping)
                return;

            seen = generation;
        }

        takePieces();

        {
            std::lock_guard<std::mutex> guard (lock);

            if (--helpersWorking == 0)
                ended.notify_all();
        }
    }
}

void WorkerTeam::takePieces()
{
    try
    {
        for (auto i = nextPiece.fetch_add (1); i < pieceCount; i = nextPiece.fetch_add (1))
            (*job) (i);
    }
    catch (...)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (failure == nullptr)
            failure = std::current_exception();

        nextPiece = pieceCount; // the pieces not yet begun are left
    }
}
