#include "controller/OpenSetup.h"

OpenSetup::OpenSetup (ControllerContext& contextToUse) : context (contextToUse) {}

void OpenSetup::replace (std::unique_ptr<SystemSetup> replacement)
{
    replacement->setVersion (context.getVersionText());
    replacement->setAdapterNode (context.adapterNode.get());
    replacement->setEngine (context.engine.get());
    replacement->setKnobFactory (context.makeKnob);
    replacement->setStopAsked ([] { return ControllerContext::stepShouldEnd(); });

    // A setup that enables the knob reads it from the moment it is open.
    if (replacement->isPowerMateEnabled())
        replacement->createPowerMate();

    // Only the setup's owner puts another in place; views read the snapshot, made again after.
    auto old = std::move (context.setup);
    context.setup = std::move (replacement);
    ++context.setupGeneration;

    if (old != nullptr)
        old->clear();

    old.reset();
}

void OpenSetup::swapIn (std::unique_ptr<SystemSetup> replacement)
{
    // A std::function is copied: the setup travels in a shared holder.
    shutDownOfLastHandedOver = replacement != nullptr && replacement->getAutomaticShutDown();
    auto holder = std::make_shared<std::unique_ptr<SystemSetup>> (std::move (replacement));
    ++swapsPending;
    context.runOnControllerThread ("setup swap",
                                   [this, holder]
                                   {
                                       swapInNow (std::move (*holder));
                                       --swapsPending;
                                   });
}

void OpenSetup::swapInNow (std::unique_ptr<SystemSetup> replacement)
{
    if (replacement == nullptr)
        return;

    context.ready = false;

    // Counted offline, so that the next supervision cycle probes it anew.
    context.adapterNode->setEngine (context.engine.get());
    context.adapterNode->refresh (false);

    replace (std::move (replacement));
    context.ready = true;
}

std::optional<bool> OpenSetup::automaticShutDownNotInPlace() const
{
    if (!isSwapPending())
        return std::nullopt;

    return shutDownOfLastHandedOver.load();
}

void OpenSetup::readEnded()
{
    context.runOnControllerThread ("setup read", [this] { context.broadcasters.groupChanged.send(); });
}
