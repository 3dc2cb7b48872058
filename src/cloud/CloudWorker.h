#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/** A thread of its own for the cloud requests that nobody waits for (the start-up check of the
    account and of the microphone's file, the refresh after a logout), run one after another in the
    order they were posted, so that neither the window nor the controller's command queue waits
    for a silent cloud host.

    Each job is given the worker's cancel flag for its requests: shutdown() sets it, drops the jobs
    not begun and joins the thread, which then ends within the requests' cancel time. Any thread
    may post; the thread starts with the first job. */
class CloudWorker
{
public:
    using Job = std::function<void (const std::atomic<bool>& cancel)>;

    CloudWorker() = default;
    ~CloudWorker();

    CloudWorker (const CloudWorker&) = delete;
    CloudWorker& operator= (const CloudWorker&) = delete;

    /** Queues the job; nothing after shutdown(). */
    void post (Job job);

    /** Cancels the job under way, drops the others and joins the thread (never the worker's own). */
    void shutdown();

    /** Waits up to timeoutMs until every job posted so far has run; true when none is left. */
    bool waitUntilIdle (int timeoutMs);

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::thread thread;
};
