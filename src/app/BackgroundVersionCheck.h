#pragma once

#include "app/VersionLine.h"

#include <atomic>
#include <functional>
#include <memory>

/** Runs a version check (or another cloud request of a page) on a thread of its own and hands its
    answer to a callback on the message thread, so that the window never waits for the network:
    the About page's version line (two checks, VersionLine::status), the main view's newer-version
    notice (one check) and the cloud pages' requests (CloudTask).

    Deleting the object cancels the check: the job's cancel flag is set, which ends its request
    within tens of milliseconds, and an answer that has not reached the callback yet is dropped.
    getRunningCount() tells how many threads are still running. */
class BackgroundVersionCheck
{
public:
    /** What the thread does; its text is the answer. The flag is set when the check is cancelled. */
    using Job = std::function<juce::String (const std::atomic<bool>& cancelled)>;
    using Done = std::function<void (const juce::String& answer)>;

    BackgroundVersionCheck (Job job, Done onDone);
    ~BackgroundVersionCheck();

    BackgroundVersionCheck (const BackgroundVersionCheck&) = delete;
    BackgroundVersionCheck& operator= (const BackgroundVersionCheck&) = delete;

    /** The About page's job: the version line's status after at most two checks. */
    static Job statusOf (VersionLine::Check check);

    /** True once the answer reached the callback. */
    bool isDone() const { return shared->delivered.load(); }

    /** The check threads still running (any object's); tests wait for them before they end. */
    static int getRunningCount() { return running.load(); }

    /** Waits up to timeoutMs for every check thread to end (the shutdown, before the HTTP client
        their jobs use goes); true when none runs any more. */
    static bool waitUntilNoneRunning (int timeoutMs);

private:
    struct Shared
    {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> delivered{false};
        Done onDone;
    };

    std::shared_ptr<Shared> shared;
    static std::atomic<int> running;
};
