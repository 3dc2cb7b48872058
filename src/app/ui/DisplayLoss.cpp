#include "app/ui/DisplayLoss.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
/** The status of a program that lost its display: Xlib's own. */
constexpr int lostDisplayStatus = 1;

std::function<void()> lastSaveInUse;
std::atomic<bool> ending{false};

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

DisplayLoss::DisplayLoss (std::function<void()> lastSave) : library (dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
{
    if (library == nullptr)
        return;

    setHandler = reinterpret_cast<SetIOErrorHandler> (dlsym (library, "XSetIOErrorHandler"));

    if (setHandler == nullptr)
        return;

    lastSaveInUse = std::move (lastSave);
    previousHandler = setHandler (onConnectionLost);
}

DisplayLoss::~DisplayLoss()
{
    if (setHandler != nullptr)
        setHandler (previousHandler);

    lastSaveInUse = nullptr;

    if (library != nullptr)
        dlclose (library);
}
