#pragma once

#include "controller/ControllerContext.h"
#include "setup/SetupSwap.h"

#include <atomic>
#include <memory>
#include <optional>

/** The place of the open setup: putting a setup in place of the open one, on the controller
    thread between two cycles, and counting the setups put in place. The setup files hand it the
    setups they read (SetupSwap). */
class OpenSetup : public SetupSwap
{
public:
    explicit OpenSetup (ControllerContext& context);

    /** Gives the setup what every open setup has: the version, the adapter node, the engine, the
        knob's transport (with its reader made when the setup enables the knob); then makes it the
        open one and clears and deletes the old one. By the setup's owner: the controller thread,
        or whoever runs before it starts. */
    void replace (std::unique_ptr<SystemSetup> replacement);

    /** Counts every setup put in place; a service that keeps a device of the open setup keeps the
        count with it and drops the device when the count moved on. */
    int getGeneration() const { return context.setupGeneration.load(); }

    /** True from a read setup handed over (swapIn) until it is in place: meanwhile the open setup
        is still the one before it, although the current setup path names the new file. Any thread. */
    bool isSwapPending() const { return swapsPending.load() > 0; }

    /** The "AutomaticShutDown" of the setup handed over last while its swap is pending (a quit
        that dropped the swap: that setup is the user's); nothing without a pending swap. */
    std::optional<bool> automaticShutDownNotInPlace() const;

    // SetupSwap: a read setup is swapped in on the controller thread, the adapter counted offline
    // so that the next cycle probes it anew; the end of a read tells the views (groupChanged).
    void swapIn (std::unique_ptr<SystemSetup> replacement) override;
    void readEnded() override;

private:
    void swapInNow (std::unique_ptr<SystemSetup> replacement);

    ControllerContext& context;
    std::atomic<int> swapsPending{0};
    std::atomic<bool> shutDownOfLastHandedOver{false};
};
