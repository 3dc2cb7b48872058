#pragma once

#include "controller/ControllerContext.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/** Holds the controller step on a thread of its own, as a supervision cycle or a device sequence
    does, until release(). */
class TakenStep
{
public:
    explicit TakenStep (ControllerStep& step)
        : holder (
              [this, &step]
              {
                  std::lock_guard<ControllerStep> taken (step);
                  std::unique_lock<std::mutex> l (m);
                  held = true;
                  cv.notify_all();
                  cv.wait (l, [this] { return released; });
              })
    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [this] { return held; });
    }

    ~TakenStep() { release(); }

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
    bool held = false, released = false;
    std::thread holder;
};
