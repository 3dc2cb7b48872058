#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A descriptor of the program's own that JUCE's message loop watches beside its message queue and
    the window system's connection: wake() makes the loop take one more turn.

    The quit needs it. JUCE's loop looks at its quit flag only after a turn that ran something, and
    its Linux run loop keeps the list of what a turn runs in one list for all turns: a modal loop
    run inside a turn (a question, answered before the quit) runs turns of its own, which leave
    that list empty, and the outer turn then counts as one that ran nothing. When that turn handled
    the quit, the loop goes back to sleep without looking at the flag, and nothing wakes it: once
    the quit is posted JUCE posts no message any more, timers included. Only the window system's
    next event (a mouse move) would. After a quit the program wakes the loop itself, so that it
    ends at once.

    What else must reach the loop from where no message may be posted (a signal handler, the X
    library's reading of events) comes the same way: a wake, and the turn it brings runs the
    function given here.

    Nothing on a system without JUCE's Linux run loop. Made and deleted on the message thread. */
class MessageLoopWake final
{
public:
    /** afterWake: what the turn a wake brought runs on the message thread (once for the wakes
        that came before it), if anything. */
    explicit MessageLoopWake (std::function<void()> afterWake = nullptr);
    ~MessageLoopWake();

    MessageLoopWake (const MessageLoopWake&) = delete;
    MessageLoopWake& operator= (const MessageLoopWake&) = delete;

    /** The loop takes one more turn, also when it sleeps now. Any thread, and a signal handler:
        it only writes to a descriptor. */
    void wake();

    /** The application's quit, then the wake, so that the loop sees the quit at once. */
    void quit();

private:
    void readWakes();

    std::function<void()> afterWake;
    int readEnd = -1;
    int writeEnd = -1;
};
