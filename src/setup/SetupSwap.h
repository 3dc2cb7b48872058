#pragma once

#include <memory>

class SystemSetup;

/** What reading a setup needs of the controller that owns the open setup: pausing the
    supervision, the ready flag, and putting a new setup in place of the open one.

    The controller implements it (stopThread with its time-out, its ready flag, the swap under
    stateLock, startThread and groupChanged); tests record the calls. */
class SetupSwap
{
public:
    virtual ~SetupSwap() = default;

    /** Stops the controller thread (500 ms time-out) before anything of the setup changes. */
    virtual void stopSupervision() = 0;

    /** The ready flag: no supervision cycle runs while it is clear. */
    virtual void setReady (bool ready) = 0;

    /** Makes the setup the open one, under the state lock; the previous one is cleared and
        deleted. */
    virtual void swapIn (std::unique_ptr<SystemSetup> setup) = 0;

    /** Starts the controller thread again and tells the views that the group may have changed
        (groupChanged), whatever the read gave. */
    virtual void resumeSupervision() = 0;
};
