#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundVersionCheck;

/** One cloud request of a page, run on a thread of its own, its answer handed to the page on the
    message thread. Deleting it (with its page) or cancel() sets the cancel flag that ends the
    request and drops an answer that has not been delivered yet.

    Every task alive is known, so that a quit cancels them all (cancelAll) and the shutdown waits
    for their jobs to end (waitUntilNoneRunning) before what the jobs use goes. Message thread,
    except getRunningCount and the job. */
class CloudTask
{
public:
    using Job = std::function<juce::String (const std::atomic<bool>& cancel)>;
    using Done = std::function<void (const juce::String& answer)>;

    CloudTask (Job job, Done onDone);
    ~CloudTask();

    CloudTask (const CloudTask&) = delete;
    CloudTask& operator= (const CloudTask&) = delete;

    /** True once the answer reached the page (never after a cancel). */
    bool isDone() const;

    /** Ends the request; its answer is dropped. */
    void cancel();

    /** cancel() on every task alive (a quit). */
    static void cancelAll();

    /** Tasks whose job has not returned yet (any task's; any thread). */
    static int getRunningCount();

    /** Waits until every job has returned, however long that takes (logged after a second): the
        shutdown, after cancelAll, before the controller and its HTTP client go. */
    static void waitUntilNoneRunning();

private:
    std::unique_ptr<BackgroundVersionCheck> thread;
};
