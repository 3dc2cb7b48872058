#pragma once

#include "controller/ControllerContext.h"

#include <mutex>
#include <optional>

/** The state lock held for a change of the setup that sends requests: on the controller step's
    holder the lock is let go for each bus exchange and pause of the change and taken again after
    (ControllerContext::runOutsideStateLock), so the records and models change only under the lock
    and nobody waits for it while the bus is busy.

    Any other thread (a page's change on the message thread, a worker's) takes the step as well
    when it is free at that moment, and then lets the lock go for its exchanges the same way: with
    the step held, nobody puts another setup in place meanwhile. It never waits for the step (the
    message thread would wait for a whole supervision cycle or device sequence); when the step is
    taken, the change keeps the lock throughout, as a plain guard does. */
class StateChange
{
public:
    explicit StateChange (ControllerContext& context)
        : state (context.stateLock), step (takeStepIfFree (context.controllerStep)),
          outsideLock (context.letStateLockGoForExchanges())
    {
    }

    StateChange (const StateChange&) = delete;
    StateChange& operator= (const StateChange&) = delete;

private:
    static std::unique_lock<ControllerStep> takeStepIfFree (ControllerStep& controllerStep)
    {
        // Never waits (the state lock is held already, and the step comes before it): a try only.
        if (controllerStep.isHeldByMe())
            return {};

        return std::unique_lock<ControllerStep> (controllerStep, std::try_to_lock);
    }

    std::lock_guard<StateLock> state;
    const std::unique_lock<ControllerStep> step;      // let go before the state lock
    const std::optional<ExchangeWrapper> outsideLock; // gone before the lock is let go
};
