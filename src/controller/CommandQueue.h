#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/** How a command merges with one of its kind that waits. `value` is the state it asks for;
    `before` the state it found; with `cancelsBack`, a command that asks for the state the waiting
    one found cancels both (a toggle pair). Without a kind, it merges with none. */
struct CommandMerge
{
    juce::String kind;
    int value = 0;
    int before = 0;
    bool cancelsBack = false;
};

/** The controller thread's queue of commands: every change of the open setup and every bus
    sequence (group activation, the bypasses, standby, a new layout, a new or read setup, a page's
    change) that another thread hands over instead of running it itself. The controller thread runs
    them one at a time in the order posted, with a due supervision cycle between two of them, so a
    sequence and a cycle never interleave and the view follows each change as it is made.

    Commands that replace each other merge: a command posted with a kind replaces the one of the
    same kind that still waits (the last one asked for wins, at the place of the newer one), and a
    toggle that takes the state back to what it was before the waiting one cancels both. The one
    that runs already finishes.

    post() returns at once; the optional completion runs on the message thread after the command
    ran (directly when the command ran there, as in tests that run the queue themselves; posted
    otherwise, and dropped once the controller is gone). The completion of a replaced command runs
    with its replacement's; the completions of a cancelled pair run at once, as if both had run. */
class CommandQueue
{
public:
    using Command = std::function<void()>;
    using Completion = std::function<void()>;
    using Poster = std::function<void (std::function<void()>)>;

    using Merge = CommandMerge;

    /** A completion that tells `done` what the command left in `outcome` (whether it ran, whether
        it was taken): the command sets it; nothing without `done`. */
    static Completion telling (std::shared_ptr<bool> outcome, std::function<void (bool)> done)
    {
        if (done == nullptr)
            return {};

        return [outcome = std::move (outcome), done = std::move (done)] { done (*outcome); };
    }

    /** `toMessageThread` posts a completion to the message thread; `wakeUp` tells the controller
        thread that a command waits (both may be empty). */
    CommandQueue (Poster toMessageThread, std::function<void()> wakeUp);

    /** Who is told that a command waits (the controller thread's wake-up); set before any post. */
    void setWakeUp (std::function<void()> wake) { wakeUp = std::move (wake); }

    /** Run after each command on the thread that ran it, before the command's completion is
        posted (the controller thread hands its snapshot over there); set before any run. */
    void setAfterEachCommand (std::function<void()> after) { afterEach = std::move (after); }

    /** Appends a command, merged as `merge` says. Any thread. */
    void post (const juce::String& name, Command command, Completion done = {}, Merge merge = {});

    /** Runs the queued commands on the calling thread, also those that they queue, until the queue
        is empty. Returns how many ran. */
    int runPending();

    /** Runs the first queued command (and its completion as runPending does) on the calling
        thread; false when none was queued. `name`, when given, gets the command's name. */
    bool runNext (juce::String* name = nullptr);

    /** Drops every waiting command and its completion (the controller's stop); the number dropped. */
    int dropPending();

    bool isEmpty() const;

    /** How many commands wait (the running one not counted). */
    int size() const;

private:
    struct Entry
    {
        juce::String name;
        Command command;
        Completion done;
        Merge merge;
    };

    bool takeNext (Entry& entry);
    void complete (Completion done);

    /** Takes the waiting entry of this kind out of the queue; nothing for no kind. Under the lock. */
    std::optional<Entry> takeWaitingOfKind (const juce::String& kind);

    static Completion both (Completion first, Completion second);

    Poster toMessageThread;
    std::function<void()> wakeUp;
    std::function<void()> afterEach;
    mutable std::mutex lock;
    std::deque<Entry> queue;
};
