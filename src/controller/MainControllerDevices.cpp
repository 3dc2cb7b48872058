// One device of the open setup, named by serial text, for the controller's own readers that act on
// it: found and used by the setup's owner, so no page keeps a pointer into the setup.

#include "controller/MainController.h"

#include "controller/ControllerContext.h"
#include "controller/ControllerOwner.h"

#include <optional>

bool MainController::withDevice (const juce::String& serial,
                                 const std::function<void (KNetDevice&, SystemSetup&)>& action)
{
    if (serial.isEmpty())
        return false;

    bool found = false;
    byOwner ("Device " + serial,
             [&]
             {
                 auto* setup = context->getSetup();

                 if (auto* device = setup != nullptr ? setup->getDeviceNamed (serial) : nullptr)
                 {
                     action (*device, *setup);
                     found = true;
                 }
             });
    return found;
}

void MainController::byOwner (const juce::String& name, const std::function<void()>& work)
{
    // A worker's use of the setup is the controller thread's to make (its own while none runs);
    // the message thread reads in a turn of its own while no controller thread runs (a test, a
    // tool).
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool messageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    if (messageThread && !context->owner.threadRuns() && !context->owner.isOwner())
    {
        const ControllerOwner::Turn turn;
        work();
        return;
    }

    context->runOnBus (name, work);
}

void MainController::changeDevice (const juce::String& serial, std::function<void (KNetDevice&, SystemSetup&)> action,
                                   std::function<void()> done)
{
    context->changeSetup (
        "Device settings",
        [&c = *context, serial, action = std::move (action)]
        {
            auto* setup = c.getSetup();

            if (auto* device = setup != nullptr && serial.isNotEmpty() ? setup->getDeviceNamed (serial) : nullptr)
                action (*device, *setup);
        },
        std::move (done));
}

void MainController::changeSetup (std::function<void (SystemSetup&)> action, std::function<void()> done)
{
    context->changeSetup (
        "Setup change",
        [&c = *context, action = std::move (action)]
        {
            if (auto* setup = c.getSetup())
                action (*setup);
        },
        std::move (done));
}

bool MainController::withSetup (const std::function<void (SystemSetup&)>& action)
{
    bool found = false;
    byOwner ("Setup",
             [&]
             {
                 if (auto* setup = context->getSetup())
                 {
                     action (*setup);
                     found = true;
                 }
             });
    return found;
}
