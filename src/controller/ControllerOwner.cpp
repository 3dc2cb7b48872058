#include "controller/ControllerOwner.h"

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
        turnLock().unlock();
        return std::nullopt;
    }

    return std::optional<Turn> (std::in_place, Turn::Taken{});
}
