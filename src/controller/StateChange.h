#pragma once

#include "controller/ControllerContext.h"

#include <mutex>
#include <optional>

/** The state lock held for a change of the setup that sends requests: on the controller thread
    the lock is let go for each bus exchange and pause of the change and taken again after
    (ControllerContext::runOutsideStateLock), so the records and models change only under the lock
    and nobody waits for it while the bus is busy. Any other thread keeps the lock throughout. */
class StateChange
{
public:
    explicit StateChange (ControllerContext& context)
        : state (context.stateLock), outsideLock (context.letStateLockGoForExchanges())
    {
    }

    StateChange (const StateChange&) = delete;
    StateChange& operator= (const StateChange&) = delete;

private:
    std::lock_guard<StateLock> state;
    const std::optional<ExchangeWrapper> outsideLock; // gone before the lock is let go
};
