#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

/** Lets a reader stuck in the open of a FIFO go, when it is still there after a bound for a broken
    run: the open for writing pairs with it. Whether it had to is `rescued`. */
class StuckFifoRescue
{
public:
    explicit StuckFifoRescue (const juce::File& fifoToWatch) : fifo (fifoToWatch)
    {
        watcher = std::thread (
            [this]
            {
                std::unique_lock<std::mutex> held (lock);

                if (wake.wait_for (held, std::chrono::seconds (20), [this] { return finished; }))
                    return;

                // Without waiting itself: a reader stuck in its open counts as one, and lets this
                // open succeed; with no reader there, it fails at once.
                held.unlock();
                rescued = true;
                const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (fd >= 0)
                    ::close (fd);
            });
    }

    ~StuckFifoRescue()
    {
        {
            std::lock_guard<std::mutex> held (lock);
            finished = true;
        }

        wake.notify_all();
        watcher.join();
    }

    std::atomic<bool> rescued{false};

private:
    const juce::File fifo;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread watcher;
};
