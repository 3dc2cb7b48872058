#pragma once

#include "platform/JobRunner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

/** Numbered periodic timers whose ticks run one after another as a job of a runner of one thread
    of their own (never the message thread), so that a tick may block on a request. The first tick
    comes one period after the start.

    The job exists while a timer runs: it waits for the next tick due, runs it, and ends when no
    timer is left. So the registry holds it only while the step that started the timers runs (a
    job itself), never for timers that have stopped. A tick's requests watch the job's exit flag
    (stopping()). A stop of the registry (a quit) ends the wait between two ticks at once and a
    tick's requests within tens of milliseconds; the timers then tick no more until one is started
    again.

    Stopping a timer waits for a tick of it in progress, whose requests end early (its job is asked
    to end; the timers left go on in a new one); the object's end stops every timer. Starts and
    stops come from one thread at a time, never from a tick. */
class CloudTimers
{
public:
    using Callback = std::function<void (int timerId)>;

    explicit CloudTimers (Callback callback);
    ~CloudTimers();

    CloudTimers (const CloudTimers&) = delete;
    CloudTimers& operator= (const CloudTimers&) = delete;

    void start (int timerId, int periodMs);
    void stop (int timerId);
    void stopAll();
    bool isRunning (int timerId) const;

    /** The flag a tick's requests watch: on the thread of a tick, the exit flag of its job; on any
        other thread a flag that is never set. */
    const std::atomic<bool>& stopping() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    class TickJob;

    struct Slot
    {
        int periodMs = 0;
        TimePoint due;
    };

    void tickWhileRunning (RunnerJob& job);
    void endTickOf (std::unique_lock<std::mutex>& guard, int timerId);
    void wake();
    void handOver();
    const RunnerJob* tickJobOfThisThread() const; // nullptr off the timers' thread

    Callback callback;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<int, Slot> running;
    int ticking = 0;            // the id of the tick in progress, 0 for none
    bool jobHanded = false;     // a job of the timers waits or ticks
    bool goOnAfterStop = false; // the next job that ends when asked to hands the timers left on
    const std::atomic<bool> never{false};
    JobRunner runner; // last: its job ends before the rest goes
};
