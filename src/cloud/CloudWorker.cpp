/*
 * Runs posted jobs one at a time on a thread started by the first post. The mutex guards the queue
 * and the flags but is released while a job runs, so posting does not wait for a request.
 */
#include "cloud/CloudWorker.h"

#include <chrono>

CloudWorker::~CloudWorker()
{
    shutdown();
}

void CloudWorker::post (Job job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (stopping || job == nullptr)
            return;

        jobs.push_back (std::move (job));

        if (!thread.joinable())
            thread = std::thread ([this] { run(); });
    }
    changed.notify_all();
}

void CloudWorker::shutdown()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        cancel = true;
        jobs.clear();
    }
    changed.notify_all();

    // A job that calls shutdown() runs on this very thread, which cannot join itself.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

bool CloudWorker::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return jobs.empty() && !busy; });
}

void CloudWorker::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return stopping || !jobs.empty(); });

        if (stopping)
            break;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        // Set under the same lock as the removal, so waitUntilIdle() cannot see an empty queue
        // while this job is still to run.
        busy = true;
        guard.unlock();
        job (cancel);
        guard.lock();
        busy = false;
        changed.notify_all();
    }

    busy = false;
    changed.notify_all();
}
