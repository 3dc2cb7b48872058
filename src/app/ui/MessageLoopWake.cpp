#include "app/ui/MessageLoopWake.h"

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <unistd.h>
#endif

MessageLoopWake::MessageLoopWake (std::function<void()> runAfterWake) : afterWake (std::move (runAfterWake))
{
#if JUCE_LINUX || JUCE_BSD
    int ends[2] = {-1, -1};

    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readWakes(); });
#endif
}

MessageLoopWake::~MessageLoopWake()
{
#if JUCE_LINUX || JUCE_BSD
    if (readEnd < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
#endif
}

void MessageLoopWake::wake()
{
#if JUCE_LINUX || JUCE_BSD
    if (writeEnd < 0)
        return;

    // A full pipe already wakes the loop: a write that finds it full loses nothing.
    const char one = 1;
    [[maybe_unused]] const auto written = ::write (writeEnd, &one, 1);
#endif
}

void MessageLoopWake::readWakes()
{
#if JUCE_LINUX || JUCE_BSD
    // The turn reads what was written: a wake counts once, however often it was asked for.
    char drained[64];

    while (::read (readEnd, drained, sizeof (drained)) > 0)
    {
    }
#endif

    if (afterWake != nullptr)
        afterWake();
}

void MessageLoopWake::quit()
{
    juce::JUCEApplicationBase::quit();
    wake();
}
