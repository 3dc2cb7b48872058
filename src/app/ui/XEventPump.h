#pragma once

#include <juce_events/juce_events.h>

/** Hands the window system's events that wait in the X library's queue to JUCE's reader.

    JUCE reads X events only when its connection's socket has data. Any X call that waits for a
    reply outside that reading (the mouse position a menu's timer asks for, a focus query, the
    sync after a repaint) reads every event that has arrived meanwhile into the library's own
    queue, and the socket is empty again: a click or key press stays there, unhandled, until the
    next event reaches the socket. On a desktop a mouse move soon comes; with a user who waits, or
    a test display where nothing else happens, it never does, and the click is lost.

    The pump looks at the queue on the message thread every few milliseconds (a look that reads
    nothing from the socket) and, when events wait there, runs JUCE's reader for them. Nothing on
    a system without X. Message thread. */
class XEventPump final : private juce::Timer
{
public:
    static constexpr int intervalMs = 10;

    /** Starts looking (when JUCE has an X display). */
    XEventPump();
    ~XEventPump() override;

    /** Events that wait in the queue, handed to JUCE's reader now; how many waited. */
    static int pumpNow();

private:
    void timerCallback() override;
};
