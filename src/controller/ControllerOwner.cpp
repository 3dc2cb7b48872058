/*
 * Hands out turns at owning the setup while no controller thread runs, and passes reports of
 * misuse to a replaceable handler. The turn lock and the handler are shared by the whole process,
 * while the count of turns is kept per thread, so isOwner sees only the calling thread's own
 * turns.
 */
#include "controller/ControllerOwner.h"

#include <juce_core/juce_core.h>

namespace
{
std::mutex handlerLock;

ControllerOwner::AssertionHandler& currentHandler()
{
    static ControllerOwner::AssertionHandler handler;
    return handler;
}
} // namespace

void ControllerOwner::report (const char* what)
{
    // Copied under the lock and called after its release, so a handler may itself call report or
    // setAssertionHandler without a deadlock.
    AssertionHandler handler;
    {
        std::lock_guard<std::mutex> guard (handlerLock);
        handler = currentHandler();
    }

    if (handler != nullptr)
    {
        handler (what);
        return;
    }

    juce::Logger::writeToLog (juce::String ("### owner: ") + what);
    jassertfalse;
}

ControllerOwner::AssertionHandler ControllerOwner::setAssertionHandler (AssertionHandler handler)
{
    std::lock_guard<std::mutex> guard (handlerLock);
    auto old = std::move (currentHandler());
    currentHandler() = std::move (handler);
    return old;
}

thread_local int ControllerOwner::turns = 0;

std::recursive_mutex& ControllerOwner::turnLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::optional<ControllerOwner::Turn> ControllerOwner::turnWithoutThread (Sleeper* pauses) const
{
    // A plain lock tried, never a timed one: the thread checker follows only the plain calls.
    for (;;)
    {
        if (threadRuns())
            return std::nullopt;

        if (turnLock().try_lock())
            break;

        if (pauses == nullptr)
            return std::nullopt;

        pauses->sleepMs (turnPauseMs);
        std::this_thread::yield(); // a simulated pause returns at once
    }

    // The look that decides, under the turn.
    if (threadRuns())
    {
        // Gives back the lock taken by try_lock, since no Turn exists yet to release it.
        turnLock().unlock();
        return std::nullopt;
    }

    // Built in place because a Turn cannot be copied or moved. The Taken constructor only raises
    // the count; the destructor releases the lock taken above.
    return std::optional<Turn> (std::in_place, Turn::Taken{});
}
