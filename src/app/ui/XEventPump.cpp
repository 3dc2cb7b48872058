#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/ui/XEventPump.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The pump reaches past JUCE's public face: its X display and lock (XWindowSystem, X11Symbols),
// its event loop's callback for a descriptor (LinuxEventLoopInternal) and the X library it loads.
// Each was checked against this version; check them again before moving the guard.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "XEventPump was written for JUCE 7.0.5's X11 internals");

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

struct _xEvent; // an event as it comes over the wire (X's xEvent); only its first byte is read here

namespace
{
/** The X library's converter of one event type from the wire into its queue: true when the event
    went into the queue. */
using Converter = Bool (*) (::Display*, XEvent*, _xEvent*);
using SetConverter = Converter (*) (::Display*, int eventCode, Converter);

constexpr int firstEventCode = 2; // KeyPress, the first: codes 0 and 1 are errors and replies
constexpr int eventCodes = 128;   // the wire's event code is 7 bits; the top bit marks a sent event

std::array<std::atomic<Converter>, eventCodes> chained{};
std::atomic<int> wakeDescriptorInUse{-1};

::Display* xDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** XESetWireToEvent of the X library JUCE has loaded (the same one; JUCE offers no symbol of it). */
SetConverter setConverterFunction()
{
    static juce::DynamicLibrary library ("libX11.so.6");
    return reinterpret_cast<SetConverter> (library.getFunction ("XESetWireToEvent"));
}

/** Runs in the X library, with its display locked, on whichever thread reads the connection:
    only wakes the loop, which a signal handler could do too. */
Bool convertAndWake (::Display* display, XEvent* event, _xEvent* wire)
{
    const auto code = *reinterpret_cast<const unsigned char*> (wire) & (eventCodes - 1);
    const auto convert = chained[static_cast<size_t> (code)].load();
    const Bool queued = convert != nullptr ? convert (display, event, wire) : False;

    if (queued)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeDescriptorInUse.load(), &one, sizeof (one));
    }

    return queued;
}
} // namespace
#endif

XEventPump::XEventPump()
{
#if JUCE_LINUX
    // JUCE opens its display with the first window; the pump may come first.
    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        watch();
#endif
}

XEventPump::~XEventPump()
{
    stopWatching();
}

void XEventPump::watch()
{
#if JUCE_LINUX
    auto* setConverter = setConverterFunction();
    wakeDescriptor = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (setConverter == nullptr || wakeDescriptor < 0)
    {
        stopWatching();
        return;
    }

    [[maybe_unused]] const auto previous = wakeDescriptorInUse.exchange (wakeDescriptor);
    jassert (previous < 0); // one pump at a time: the converters are the library's, for all

    {
        // No other thread reads the connection while the converters change.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* display = xDisplay();

        for (int code = firstEventCode; code < eventCodes; ++code)
            chained[static_cast<size_t> (code)] = setConverter (display, code, convertAndWake);
    }

    juce::LinuxEventLoop::registerFdCallback (wakeDescriptor,
                                              [] (int descriptor)
                                              {
                                                  std::uint64_t wakes = 0;
                                                  [[maybe_unused]] const auto got =
                                                      ::read (descriptor, &wakes, sizeof (wakes));
                                                  pumpNow();
                                              });

    // What waits already (read before the converters were in place) is handed on in the first turn.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeDescriptor, &one, sizeof (one));
#endif
}

void XEventPump::stopWatching()
{
#if JUCE_LINUX
    if (wakeDescriptor < 0)
        return;

    if (wakeDescriptorInUse.load() == wakeDescriptor)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeDescriptor);

        if (auto* display = xDisplay())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            auto* setConverter = setConverterFunction();

            for (int code = firstEventCode; code < eventCodes; ++code)
            {
                auto& slot = chained[static_cast<size_t> (code)];

                // A converter set after the pump's (an extension that started later) stays.
                if (const auto current = setConverter (display, code, slot.load()); current != convertAndWake)
                    setConverter (display, code, current);

                slot = nullptr;
            }
        }

        wakeDescriptorInUse = -1;
    }

    ::close (wakeDescriptor);
    wakeDescriptor = -1;
#endif
}

int XEventPump::pumpNow()
{
#if JUCE_LINUX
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
