#pragma once

#include "controller/ControllerContext.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/** A controller thread busy with something long (a supervision cycle, a device sequence, a
    group activation) until release(): while it lives, the setup has its owner, so what the message
    thread asks for is queued and a worker's step waits. After release() no controller thread
    runs, and the test runs what waits itself. */
class BusyControllerThread
{
public:
    explicit BusyControllerThread (ControllerContext& context)
        : holder (
              [this, &context]
              {
                  context.owner.threadStarted();
                  {
                      std::unique_lock<std::mutex> l (m);
                      busy = true;
                      cv.notify_all();
                      cv.wait (l, [this] { return released; });
                  }
                  // Not under m: the end waits for a turn, and a thread that holds one may be
                  // releasing this one.
                  context.owner.threadEnded();
              })
    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [this] { return busy; });
    }

    ~BusyControllerThread() { release(); }

    void release()
    {
        {
            std::lock_guard<std::mutex> l (m);
            released = true;
        }
        cv.notify_all();

        if (holder.joinable())
            holder.join();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool busy = false, released = false;
    std::thread holder;
};
