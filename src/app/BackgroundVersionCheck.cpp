/*
 * Runs a job on a detached thread and posts its answer to the message thread, where the callback
 * runs unless the object was deleted first. The thread and the posted message each hold the shared
 * state, so neither touches the object itself. A static count of running threads lets the shutdown
 * wait for them.
 */
#include "app/BackgroundVersionCheck.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

std::atomic<int> BackgroundVersionCheck::running{0};

namespace
{
/** Told when a check thread ends. Never destroyed: a detached thread may end after the static
    objects of the program went. */
struct Ending
{
    std::mutex lock;
    std::condition_variable ended;
};

Ending& ending()
{
    static auto* instance = new Ending();
    return *instance;
}
} // namespace

BackgroundVersionCheck::BackgroundVersionCheck (Job job, Done onDone) : shared (std::make_shared<Shared>())
{
    shared->onDone = std::move (onDone);
    // Counted before the thread starts, so that a wait begun right after construction already
    // includes it.
    ++running;

    std::thread (
        [state = shared, job = std::move (job)]
        {
            const auto answer = job != nullptr ? job (state->cancelled) : juce::String();

            juce::MessageManager::callAsync (
                [state, answer]
                {
                    if (state->cancelled.load())
                        return;

                    state->delivered = true;

                    if (state->onDone != nullptr)
                        state->onDone (answer);
                });

            {
                // Counted down under the lock, so that a waiter cannot miss the notification
                // between testing the count and going to sleep.
                std::lock_guard<std::mutex> hold (ending().lock);
                --running;
            }

            ending().ended.notify_all();
        })
        .detach();
}

BackgroundVersionCheck::~BackgroundVersionCheck()
{
    shared->cancelled = true;
}

bool BackgroundVersionCheck::waitUntilNoneRunning (int timeoutMs)
{
    std::unique_lock<std::mutex> hold (ending().lock);
    return ending().ended.wait_for (hold, std::chrono::milliseconds (timeoutMs), [] { return running.load() == 0; });
}

BackgroundVersionCheck::Job BackgroundVersionCheck::statusOf (VersionLine::Check check)
{
    return [check = std::move (check)] (const std::atomic<bool>& cancelled)
    { return VersionLine::status (check, cancelled); };
}
