/*
 * Runs periodic callbacks on one worker thread, which sleeps until the earliest deadline in
 * `running`. One mutex guards the slots and `ticking`, and is released during a callback so that
 * other threads can start, stop or query timers meanwhile. The one condition variable wakes the
 * worker when the slots change and wakes a stopping thread when a tick ends.
 */
#include "cloud/CloudTimerThread.h"

CloudTimerThread::CloudTimerThread (Callback c) : callback (std::move (c)) {}

CloudTimerThread::~CloudTimerThread()
{
    {
        std::unique_lock<std::mutex> guard (lock);
        running.clear();
        quitting = true;
        stopRequested = true;
    }
    changed.notify_all();

    if (worker.joinable())
        worker.join();
}

void CloudTimerThread::start (int timerId, int periodMs)
{
    {
        std::unique_lock<std::mutex> guard (lock);
        running[timerId] = {periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs)};

        // The new thread first takes the lock held here, so it sees the slot just added.
        if (!worker.joinable())
            worker = std::thread ([this] { run(); });
    }
    changed.notify_all();
}

void CloudTimerThread::stop (int timerId)
{
    std::unique_lock<std::mutex> guard (lock);
    running.erase (timerId);
    waitForTickOf (guard, timerId);
}

void CloudTimerThread::stopAll()
{
    std::unique_lock<std::mutex> guard (lock);
    running.clear();
    waitForTickOf (guard, ticking);
}

void CloudTimerThread::waitForTickOf (std::unique_lock<std::mutex>& guard, int timerId)
{
    // An id of 0 means that no tick is in progress, so timers need non-zero ids. The worker itself
    // must not wait here, as it would wait for its own tick to end.
    if (timerId == 0 || ticking != timerId || worker.get_id() == std::this_thread::get_id())
        return;

    stopRequested = true;
    changed.wait (guard, [this, timerId] { return ticking != timerId; });
    // Cleared again so that the requests of later ticks are not cut short.
    stopRequested = false;
}

bool CloudTimerThread::isRunning (int timerId) const
{
    std::unique_lock<std::mutex> guard (lock);
    return running.count (timerId) != 0;
}

void CloudTimerThread::run()
{
    std::unique_lock<std::mutex> guard (lock);

    while (!quitting)
    {
        if (running.empty())
        {
            changed.wait (guard);
            continue;
        }

        auto next = running.begin();

        for (auto it = running.begin(); it != running.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;

        // The deadline is copied: while the lock is released in the wait, a stop may erase the slot.
        if (const auto due = next->second.due; std::chrono::steady_clock::now() < due)
        {
            changed.wait_until (guard, due);
            continue;
        }

        const auto id = next->first;
        // The next deadline counts from now, so missed periods are not made up. With a period of
        // 1000 ms and a tick of 2500 ms, one late tick follows at once, not two.
        next->second.due = std::chrono::steady_clock::now() + std::chrono::milliseconds (next->second.periodMs);
        ticking = id;
        guard.unlock();
        callback (id);
        guard.lock();
        ticking = 0;
        changed.notify_all();
    }
}
