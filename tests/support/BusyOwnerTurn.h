#pragma once

#include "controller/ControllerOwner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** The setup's owner busy: another thread holds a turn (ControllerOwner::Turn), as a job's step or
    a long command of the controller thread does, from construction until release(). A caller that
    waits for the owner meanwhile would wait for ever: the turn is given up after a bound for such
    a hang, and release() tells that it came to that. */
class BusyOwnerTurn
{
public:
    BusyOwnerTurn()
        : holder (
              [this]
              {
                  const ControllerOwner::Turn turn;
                  std::unique_lock<std::mutex> lock (m);
                  holding = true;
                  changed.notify_all();
                  bound = !changed.wait_for (lock, std::chrono::seconds (10), [this] { return released; });
              })
    {
        std::unique_lock<std::mutex> lock (m);
        changed.wait (lock, [this] { return holding; });
    }

    ~BusyOwnerTurn() { release(); }

    BusyOwnerTurn (const BusyOwnerTurn&) = delete;
    BusyOwnerTurn& operator= (const BusyOwnerTurn&) = delete;

    /** Ends the turn; true when it was still held, false when the bound had given it up. */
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
