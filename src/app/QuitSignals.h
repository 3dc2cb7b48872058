#pragma once

#include "app/ui/MessageLoopWake.h"

#include <juce_events/juce_events.h>

#include <array>
#include <csignal>
#include <functional>

/** SIGINT, SIGTERM and SIGHUP (the terminal the program runs in closing) end the program. Once it runs, through its
   normal shutdown: the handler only raises a flag and wakes the message loop (MessageLoopWake), whose turn answers the
   flag with the quit function. During the start, before the message loop runs (which may take long: a large setup, a
   slow device), nothing would read the pipe: a signal then ends the process at once, as it would without a handler;
   nothing has been changed yet that a shutdown would save. */
class QuitSignals final
{
public:
    /** What a signal during the start does with the signal's number; called inside the handler,
        so it may only do what a signal handler may. The program's: a line on stderr and the
        process ends with 128 + the signal's number, as a killed process does. */
    using EndDuringStart = void (*) (int signal);

    /** The signals that quit: an interrupt, a termination and a hang-up. */
    static constexpr std::array<int, 3> handled{SIGINT, SIGTERM, SIGHUP};

    static void endProcess (int signal);

    /** Installs the handlers; the start is under way until startFinished(). Message thread. */
    explicit QuitSignals (std::function<void()> quit, EndDuringStart endDuringStart = endProcess);
    ~QuitSignals();

    /** The start is over (the message loop is about to run): from now on a signal quits through
        the normal shutdown. */
    void startFinished();

private:
    void afterWake();

    std::function<void()> quit;
    MessageLoopWake loopWake;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
