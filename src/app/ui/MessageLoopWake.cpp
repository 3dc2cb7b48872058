#include "app/ui/MessageLoopWake.h"

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <unistd.h>
#endif

MessageLoopWake::MessageLoopWake()
{
#if JUCE_LINUX || JUCE_BSD
    int ends[2] = {-1, -1};

    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];

    // The turn reads what was written: a wake counts once, however often it was asked for.
    juce::LinuxEventLoop::registerFdCallback (readEnd,
                                              [] (int fd)
                                              {
                                                  char drained[64];

                                                  while (::read (fd, drained, sizeof (drained)) > 0)
                                                  {
                                                  }
                                              });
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

void MessageLoopWake::quit()
{
    juce::JUCEApplicationBase::quit();
    wake();
}
