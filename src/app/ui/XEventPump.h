#pragma once

#include "app/ui/MessageLoopWake.h"

#include <juce_events/juce_events.h>

#include <memory>

/** Hands the window system's events that wait in the X library's queue to JUCE's reader.

    JUCE reads X events only when its connection's socket has data. Any X call that waits for a
    reply outside that reading (the mouse position a menu's timer asks for, a focus query, the
    sync after a repaint) reads every event that has arrived meanwhile into the library's own
    queue, and the socket is empty again: a click or key press stays there, unhandled, until the
    next event reaches the socket. On a desktop a mouse move soon comes; with a user who waits, or
    a test display where nothing else happens, it never does, and the click is lost.

    The library puts every event it reads into its queue through the converter it keeps for the
    event's type; the pump puts one of its own in front of each, which, when an event went into
    the queue, wakes the message loop (MessageLoopWake). The loop then runs JUCE's
    reader for what waits (nothing, when it was JUCE's reader that read). So the pump costs
    nothing while no event comes, and an event waits no longer than the message loop's turn.
    Nothing on a system without X. Message thread. */
class XEventPump final
{
public:
    /** Starts watching (when JUCE has an X display). One pump at a time. */
    XEventPump();
    ~XEventPump();

    /** Events that wait in the queue, handed to JUCE's reader now; how many waited. */
    static int pumpNow();

private:
    void watch();
    void stopWatching();

    std::unique_ptr<MessageLoopWake> loopWake;

    JUCE_DECLARE_NON_COPYABLE (XEventPump)
};
