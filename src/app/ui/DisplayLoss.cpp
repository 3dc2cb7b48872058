#include "app/ui/DisplayLoss.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
// libX11 is loaded the way JUCE loads it (BareXServer), so that nothing links against it.
using IOErrorHandler = int (*) (void* display);
using SetIOErrorHandler = IOErrorHandler (*) (IOErrorHandler);

/** The status of a program that lost its display: Xlib's own. */
constexpr int lostDisplayStatus = 1;

std::function<void()> lastSaveInUse;
std::atomic<bool> installed{false};
std::atomic<bool> ending{false};

SetIOErrorHandler setHandlerFunction()
{
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    return library != nullptr ? reinterpret_cast<SetIOErrorHandler> (dlsym (library, "XSetIOErrorHandler")) : nullptr;
}

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** Never returns: Xlib would end the process at once after it. */
int onConnectionLost (void*)
{
    // Another thread's call that found the connection broken meanwhile waits for the end below.
    if (ending.exchange (true))
        for (;;)
            ::pause();

    log ("The connection to the display was lost: the setup is saved and the program ends");

    if (lastSaveInUse != nullptr)
        lastSaveInUse();

    log ("Ended after the display was lost at: " + juce::Time::getCurrentTime().toString (true, true, true, true));
    ::_exit (lostDisplayStatus);
}
} // namespace

DisplayLoss::DisplayLoss (std::function<void()> lastSave)
{
    auto* setHandler = setHandlerFunction();

    if (setHandler == nullptr || installed.exchange (true))
        return;

    lastSaveInUse = std::move (lastSave);
    previousHandler = reinterpret_cast<void*> (setHandler (onConnectionLost));
    inPlace = true;
}

DisplayLoss::~DisplayLoss()
{
    if (!inPlace)
        return;

    if (auto* setHandler = setHandlerFunction())
        setHandler (reinterpret_cast<IOErrorHandler> (previousHandler));

    lastSaveInUse = nullptr;
    installed = false;
}
