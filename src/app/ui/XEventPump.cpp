#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/ui/XEventPump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
::Display* xDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
#endif
} // namespace

XEventPump::XEventPump()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE opens its display with the first window; the pump may come first.
    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        startTimer (intervalMs);
#endif
}

XEventPump::~XEventPump()
{
    stopTimer();
}

int XEventPump::pumpNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = xDisplay();

    if (display == nullptr)
        return 0;

    auto& x = *juce::X11Symbols::getInstance();
    int waiting = 0;
    int connection = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x.xEventsQueued (display, QueuedAlready); // reads nothing from the socket
        connection = x.xConnectionNumber (display);
    }

    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);

    return waiting;
#else
    return 0;
#endif
}

void XEventPump::timerCallback()
{
    pumpNow();
}
