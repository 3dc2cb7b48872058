#pragma once

#include "app/VersionLine.h"

#include <atomic>
#include <functional>
#include <memory>

/** Runs a version check on a thread of its own and hands its answer to a callback on the message
    thread, so that the window never waits for the network: the About page's version line (two
    checks, VersionLine::status) and the main view's newer-version notice (one check).

    Deleting the object cancels the check: an answer that has not reached the callback yet is
    dropped. The thread cannot break off a request under way; it ends on its own once its request
    returns (every check has a time-out), and getRunningCount() tells how many are still running. */
class BackgroundVersionCheck
{
public:
    /** What the thread does; its text is the answer. */
    using Job = std::function<juce::String()>;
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
