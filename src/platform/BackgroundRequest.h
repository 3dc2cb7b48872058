#pragma once

#include "platform/JobRunner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** One request of a page (a cloud request, a version check) run as a job of a runner, the pages'
    by default, its answer handed to a callback on the message thread, so that the window never
    waits for the network.

    Deleting it (with its page), cancel() or a stop of its runner (a quit) asks its job to end, which
    ends the request within tens of milliseconds, and drops an answer that has not reached the
    callback yet. The job stays in the
    runner's registry until it has returned, so a quit and the shutdown wait for it. Message thread,
    except the work. */
class BackgroundRequest
{
public:
    /** What the job does; its text is the answer. The flag turns true when the job is asked to end. */
    using Work = std::function<juce::String (const std::atomic<bool>& cancelled)>;
    using Done = std::function<void (const juce::String& answer)>;

    BackgroundRequest (const juce::String& name, Work work, Done onDone, JobRunner& runner = JobRunner::pages());
    ~BackgroundRequest();

    BackgroundRequest (const BackgroundRequest&) = delete;
    BackgroundRequest& operator= (const BackgroundRequest&) = delete;

    /** True once the answer reached the callback (never after a cancel). */
    bool isDone() const { return delivered; }

    /** Ends the request; its answer is dropped. */
    void cancel();

private:
    class RequestJob;

    /** The request's job while it exists, for the cancel to stop it. */
    struct Running
    {
        std::mutex lock;
        RunnerJob* job = nullptr;
    };

    Done onDone;
    bool delivered = false;
    std::shared_ptr<Running> running = std::make_shared<Running>();
    CompletionOwner answers; // ended by the cancel: an answer not yet told is dropped
};
