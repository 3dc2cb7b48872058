#pragma once

#include "app/VersionLine.h"

#include <atomic>
#include <memory>

/** Runs the version line's checks on a thread of their own and hands the status to a callback on the
    message thread, so that the window never waits for the network. Deleting the object before the
    answer arrives drops the answer: the thread ends on its own once its request returns. */
class BackgroundVersionCheck
{
public:
    using Done = std::function<void (const juce::String& status)>;

    BackgroundVersionCheck (VersionLine::Check check, Done onDone);
    ~BackgroundVersionCheck();

    BackgroundVersionCheck (const BackgroundVersionCheck&) = delete;
    BackgroundVersionCheck& operator= (const BackgroundVersionCheck&) = delete;

    /** True once the status reached the callback. */
    bool isDone() const { return shared->delivered.load(); }

    /** True while a check thread runs (any object's); tests wait for it before they end. */
    static int getRunningCount() { return running.load(); }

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
