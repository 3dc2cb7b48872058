#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <mutex>

/** The controller thread's queue of commands: the bus sequences with pauses (group activation,
    the bypasses, standby, a new layout, a new or read setup) that another thread hands over
    instead of running them itself. The controller thread runs them between two supervision
    cycles, one at a time in the order posted, so a sequence and a cycle never interleave.

    post() returns at once; the optional completion runs on the message thread after the command
    ran (directly when the command ran there, as in tests that run the queue themselves; posted
    otherwise, and dropped once the controller is gone). */
class CommandQueue
{
public:
    using Command = std::function<void()>;
    using Completion = std::function<void()>;
    using Poster = std::function<void (std::function<void()>)>;

    /** `toMessageThread` posts a completion to the message thread; `wakeUp` tells the controller
        thread that a command waits (both may be empty). */
    CommandQueue (Poster toMessageThread, std::function<void()> wakeUp);

    /** Who is told that a command waits (the controller thread's wake-up); set before any post. */
    void setWakeUp (std::function<void()> wake) { wakeUp = std::move (wake); }

    /** Appends a command. Any thread. */
    void post (const juce::String& name, Command command, Completion done = {});

    /** Runs the queued commands on the calling thread, also those that they queue, until the queue
        is empty. Returns how many ran. */
    int runPending();

    /** Runs the first queued command (and its completion as runPending does) on the calling
        thread; false when none was queued. `name`, when given, gets the command's name. */
    bool runNext (juce::String* name = nullptr);

    bool isEmpty() const;

    /** The name of the command that runs now ("" between commands). */
    juce::String getRunningName() const;

private:
    struct Entry
    {
        juce::String name;
        Command command;
        Completion done;
    };

    bool takeNext (Entry& entry);

    Poster toMessageThread;
    std::function<void()> wakeUp;
    mutable std::mutex lock;
    std::deque<Entry> queue;
    juce::String running;
};
