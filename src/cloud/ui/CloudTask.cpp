#include "cloud/ui/CloudTask.h"

#include "app/BackgroundVersionCheck.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
constexpr int overdueMs = 1000; // a cancelled request ends within tens of milliseconds

/** The jobs still running. Never destroyed: a thread may end after the static objects went. */
struct Running
{
    std::mutex lock;
    std::condition_variable ended;
    int count = 0;
};

Running& running()
{
    static auto* instance = new Running();
    return *instance;
}

/** The tasks alive (message thread). */
std::vector<CloudTask*>& alive()
{
    static std::vector<CloudTask*> tasks;
    return tasks;
}
} // namespace

CloudTask::CloudTask (Job job, Done onDone)
{
    {
        const std::lock_guard<std::mutex> hold (running().lock);
        ++running().count;
    }

    thread = std::make_unique<BackgroundVersionCheck> (
        [job = std::move (job)] (const std::atomic<bool>& cancelled) mutable
        {
            juce::String answer;
            {
                // What the job holds goes before the job counts as ended.
                const auto ownJob = std::move (job);
                answer = ownJob != nullptr ? ownJob (cancelled) : juce::String();
            }
            {
                const std::lock_guard<std::mutex> hold (running().lock);
                --running().count;
            }
            running().ended.notify_all();
            return answer;
        },
        std::move (onDone));

    alive().push_back (this);
}

CloudTask::~CloudTask()
{
    auto& tasks = alive();
    tasks.erase (std::remove (tasks.begin(), tasks.end(), this), tasks.end());
}

bool CloudTask::isDone() const
{
    return thread != nullptr && thread->isDone();
}

void CloudTask::cancel()
{
    thread.reset();
}

void CloudTask::cancelAll()
{
    for (auto* task : alive())
        task->cancel();
}

int CloudTask::getRunningCount()
{
    const std::lock_guard<std::mutex> hold (running().lock);
    return running().count;
}

void CloudTask::waitUntilNoneRunning()
{
    const auto none = [] { return running().count == 0; };
    {
        std::unique_lock<std::mutex> hold (running().lock);

        if (running().ended.wait_for (hold, std::chrono::milliseconds (overdueMs), none))
            return;
    }

    juce::Logger::writeToLog ("A cloud request is still ending " + juce::String (overdueMs) + " ms after its cancel");
    std::unique_lock<std::mutex> hold (running().lock);
    running().ended.wait (hold, none);
}
