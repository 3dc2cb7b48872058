#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

/** Numbered periodic timers that tick on one worker thread of their own (never the message
    thread), so that a tick may block on a request. The first tick comes one period after the
    start. Stopping a timer waits for a tick of it that is in progress; the worker ends with the
    object. A tick must not start or stop timers. */
class CloudTimerThread
{
public:
    using Callback = std::function<void (int timerId)>;

    explicit CloudTimerThread (Callback callback);
    ~CloudTimerThread();

    CloudTimerThread (const CloudTimerThread&) = delete;
    CloudTimerThread& operator= (const CloudTimerThread&) = delete;

    void start (int timerId, int periodMs);
    void stop (int timerId);
    void stopAll();
    bool isRunning (int timerId) const;

    /** Set while a stop waits: a tick's requests watch it to end early. */
    const std::atomic<bool>& stopping() const { return stopRequested; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Slot
    {
        int periodMs = 0;
        TimePoint due;
    };

    void run();
    void waitForTickOf (std::unique_lock<std::mutex>& guard, int timerId);

    Callback callback;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<int, Slot> running;
    int ticking = 0; // the id of the tick in progress, 0 for none
    bool quitting = false;
    std::atomic<bool> stopRequested{false};
    std::thread worker;
};
