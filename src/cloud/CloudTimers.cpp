#include "cloud/CloudTimers.h"

/** The timers' job: ticks while a timer runs. */
class CloudTimers::TickJob final : public RunnerJob
{
public:
    explicit TickJob (CloudTimers& owner) : RunnerJob ("Cloud timers"), timers (owner) {}

private:
    void perform() override { timers.tickWhileRunning (*this); }

    // A wait between two ticks ends at once; a tick's requests see the flag themselves.
    void askedToEnd() override { timers.wake(); }

    CloudTimers& timers;
};

CloudTimers::CloudTimers (Callback c) : callback (std::move (c)), runner ("cloud timers", 1) {}

CloudTimers::~CloudTimers()
{
    stopAll();
    runner.shutdown();
}

void CloudTimers::start (int timerId, int periodMs)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        running[timerId] = {periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs)};
        changed.notify_all();

        if (jobHanded)
            return;

        // A stop before this one has been told to its job, if there was one to tell.
        jobHanded = true;
        goOnAfterStop = false;
    }

    handOver();
}

void CloudTimers::stop (int timerId)
{
    std::unique_lock<std::mutex> guard (lock);
    running.erase (timerId);
    changed.notify_all();
    endTickOf (guard, timerId);
}

void CloudTimers::stopAll()
{
    std::unique_lock<std::mutex> guard (lock);
    running.clear();
    changed.notify_all();
    endTickOf (guard, ticking);
}

void CloudTimers::endTickOf (std::unique_lock<std::mutex>& guard, int timerId)
{
    if (timerId == 0 || ticking != timerId || tickJobOfThisThread() != nullptr)
        return;

    // The tick's requests end early: its job is asked to end, and the timers left go on in a new
    // one. The stop is asked without the lock, which the job's wake-up takes.
    goOnAfterStop = true;
    guard.unlock();
    runner.stopAll();
    guard.lock();
    changed.wait (guard, [this, timerId] { return ticking != timerId; });
}

void CloudTimers::wake()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
    }
    changed.notify_all();
}

void CloudTimers::handOver()
{
    runner.run (std::make_unique<TickJob> (*this));
}

bool CloudTimers::isRunning (int timerId) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running.count (timerId) != 0;
}

const RunnerJob* CloudTimers::tickJobOfThisThread() const
{
    const auto* job = dynamic_cast<const RunnerJob*> (juce::ThreadPoolJob::getCurrentThreadPoolJob());
    return job != nullptr && job->getRunner() == &runner ? job : nullptr;
}

const std::atomic<bool>& CloudTimers::stopping() const
{
    const auto* job = tickJobOfThisThread();
    return job != nullptr ? job->exitFlag() : never;
}

void CloudTimers::tickWhileRunning (RunnerJob& job)
{
    std::unique_lock<std::mutex> guard (lock);

    while (!job.shouldExit() && !running.empty())
    {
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
        next->second.due = std::chrono::steady_clock::now() + std::chrono::milliseconds (next->second.periodMs);
        ticking = id;
        guard.unlock();
        callback (id);
        guard.lock();
        ticking = 0;
        changed.notify_all();
    }

    // A job a timer's stop ended hands the timers left to a new one; one the registry ended (a
    // quit) does not.
    const bool goOn = job.shouldExit() && goOnAfterStop && !running.empty();
    goOnAfterStop = goOnAfterStop && !job.shouldExit();
    jobHanded = goOn;
    guard.unlock();

    if (goOn)
        handOver();
}
