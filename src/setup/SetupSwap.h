#pragma once

#include <memory>

class SystemSetup;

/** What reading a setup needs of the controller that owns the open setup: putting the read setup
    in place of the open one, and telling the views that the read is over.

    The controller implements it: the swap runs on its thread between two supervision cycles (so
    no cycle sees a setup half replaced), with the adapter counted offline so that the next cycle
    probes it anew; the views learn of it from groupChanged. Tests record the calls. */
class SetupSwap
{
public:
    virtual ~SetupSwap() = default;

    /** Makes the setup, read completely, the open one; the previous one is cleared and deleted. */
    virtual void swapIn (std::unique_ptr<SystemSetup> setup) = 0;

    /** The read is over, whatever it gave: the views are told that the group may have changed
        (after the swap, when there was one). */
    virtual void readEnded() = 0;
};
