#pragma once

#include <functional>

/** What the program does when the connection to its display breaks (the X server ended, the
    session's display went): the last save, then the end.

    Xlib tells a broken connection to its I/O error handler, on the thread whose call found it
    broken, and ends the process (status 1) as soon as the handler returns: the message loop never
    turns again and no window can be used any more, so the shutdown cannot run. The handler put in
    place here logs why the program ends, runs the last save (the controller stopped first, then the
    setup and the settings written: no window is touched), logs its end and ends the process with
    status 1 itself, before any static object goes. A second broken call meanwhile (another thread's)
    waits for that end. Does nothing without libX11, which is loaded once and let go with it. The
    program makes one, once its display is open. */
class DisplayLoss final
{
public:
    /** The handler, in front of the one in place (JUCE's), from now on; message thread, once the
        display is open. `lastSave` runs once, on the thread that found the connection broken. */
    explicit DisplayLoss (std::function<void()> lastSave);

    /** The handler that was in place before is put back. */
    ~DisplayLoss();

    DisplayLoss (const DisplayLoss&) = delete;
    DisplayLoss& operator= (const DisplayLoss&) = delete;

private:
    using IOErrorHandler = int (*) (void* display);
    using SetIOErrorHandler = IOErrorHandler (*) (IOErrorHandler);

    void* library = nullptr;                // libX11, loaded the way JUCE loads it: nothing links it
    SetIOErrorHandler setHandler = nullptr; // its XSetIOErrorHandler; null without libX11
    IOErrorHandler previousHandler = nullptr;
};
