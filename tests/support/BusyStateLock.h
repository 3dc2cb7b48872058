#pragma once

#include "controller/StateLock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** The state lock held by another thread, as a busy controller thread holds it, from construction
    until release(). A caller that waits for the lock meanwhile would wait for ever: the lock is
    given up after a bound for such a hang, and gaveUp() tells that it came to that. */
class BusyStateLock
{
public:
    explicit BusyStateLock (StateLock& lockToHold)
        : holder (
              [this, &lockToHold]
              {
                  const std::lock_guard<StateLock> state (lockToHold);
                  std::unique_lock<std::mutex> lock (m);
                  holding = true;
                  changed.notify_all();
                  bound = !changed.wait_for (lock, std::chrono::seconds (10), [this] { return released; });
              })
    {
        std::unique_lock<std::mutex> lock (m);
        changed.wait (lock, [this] { return holding; });
    }

    ~BusyStateLock() { release(); }

    BusyStateLock (const BusyStateLock&) = delete;
    BusyStateLock& operator= (const BusyStateLock&) = delete;

    /** Lets the lock go; true when it was still held, false when the bound had given it up. */
    bool release()
    {
        {
            const std::lock_guard<std::mutex> lock (m);
            released = true;
        }

        changed.notify_all();

        if (holder.joinable())
            holder.join();

        return !bound;
    }

private:
    std::mutex m;
    std::condition_variable changed;
    bool holding = false, released = false, bound = false;
    std::thread holder;
};
