// One device of the open setup, named by serial text, for the dialogs and panels that act on it:
// found and used under the state lock, so no page keeps a pointer into the setup (the controller
// thread lets the lock go for each bus exchange: StateChange).

#include "controller/MainController.h"

#include "controller/ControllerContext.h"
#include "controller/StateChange.h"

bool MainController::withDevice (const juce::String& serial,
                                 const std::function<void (KNetDevice&, SystemSetup&)>& action)
{
    if (serial.isEmpty() || !context->stateLock.assertNotHeldByMe ("withDevice"))
        return false;

    bool found = false;
    byOwner ("Device " + serial,
             [&]
             {
                 const StateChange state (*context);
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
    // the message thread's reads stay where they are, under the lock.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool messageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    if (messageThread)
        work();
    else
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
    if (!context->stateLock.assertNotHeldByMe ("withSetup"))
        return false;

    bool found = false;
    byOwner ("Setup",
             [&]
             {
                 const StateChange state (*context);

                 if (auto* setup = context->getSetup())
                 {
                     action (*setup);
                     found = true;
                 }
             });
    return found;
}
