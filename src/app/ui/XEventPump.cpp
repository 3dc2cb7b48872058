#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/ui/XEventPump.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The pump reaches past JUCE's public face: its X display and lock (XWindowSystem, X11Symbols),
// its event loop's reader of a descriptor (LinuxEventLoopInternal) and the X library it loads.
// Each was checked against this version; check them again before moving the guard.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "XEventPump was written for JUCE 7.0.5's X11 internals");

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <array>
#include <atomic>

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
std::atomic<MessageLoopWake*> loopWakeInUse{nullptr};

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
        if (auto* loop = loopWakeInUse.load())
            loop->wake();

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

    if (setConverter == nullptr)
        return;

    loopWake = std::make_unique<MessageLoopWake> ([] { pumpNow(); });
    [[maybe_unused]] const auto* previous = loopWakeInUse.exchange (loopWake.get());
    jassert (previous == nullptr); // one pump at a time: the converters are the library's, for all

    {
        // No other thread reads the connection while the converters change.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* display = xDisplay();

        for (int code = firstEventCode; code < eventCodes; ++code)
            chained[static_cast<size_t> (code)] = setConverter (display, code, convertAndWake);
    }

    // What waits already (read before the converters were in place) is handed on in the first turn.
    loopWake->wake();
#endif
}

void XEventPump::stopWatching()
{
#if JUCE_LINUX
    if (loopWake == nullptr)
        return;

    if (loopWakeInUse.load() == loopWake.get())
    {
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

        loopWakeInUse = nullptr;
    }

    loopWake.reset();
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
