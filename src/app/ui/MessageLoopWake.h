#pragma once

#include <juce_events/juce_events.h>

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

    Nothing on a system without JUCE's Linux run loop. Made and deleted on the message thread. */
class MessageLoopWake final
{
public:
    MessageLoopWake();
    ~MessageLoopWake();

    MessageLoopWake (const MessageLoopWake&) = delete;
    MessageLoopWake& operator= (const MessageLoopWake&) = delete;

    /** The loop takes one more turn, also when it sleeps now. Any thread. */
    void wake();

    /** The application's quit, then the wake, so that the loop sees the quit at once. */
    void quit();

private:
    int readEnd = -1;
    int writeEnd = -1;
};
