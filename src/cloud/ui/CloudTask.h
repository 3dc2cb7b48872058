#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundVersionCheck;

/** One cloud request of a page, run on a thread of its own, its answer handed to the page on the
    message thread. Deleting it (with its page) sets the cancel flag that ends the request and
    drops an answer that has not been delivered yet. */
class CloudTask
{
public:
    using Job = std::function<juce::String (const std::atomic<bool>& cancel)>;
    using Done = std::function<void (const juce::String& answer)>;

    CloudTask (Job job, Done onDone);
    ~CloudTask();

    CloudTask (const CloudTask&) = delete;
    CloudTask& operator= (const CloudTask&) = delete;

    bool isDone() const;

private:
    std::unique_ptr<BackgroundVersionCheck> thread;
};
