// One device of the open setup, named by serial text, for the dialogs and panels that act on it:
// found and used under the state lock, so no page keeps a pointer into the setup (a worker holding
// the controller step lets the lock go for each bus exchange: StateChange).

#include "controller/MainController.h"

#include "controller/ControllerContext.h"
#include "controller/StateChange.h"

#include <chrono>
#include <thread>

bool MainController::withDevice (const juce::String& serial,
                                 const std::function<void (KNetDevice&, SystemSetup&)>& action)
{
    if (serial.isEmpty() || !context->stateLock.assertNotHeldByMe ("withDevice"))
        return false;

    const StateChange state (*context);
    auto* setup = context->getSetup();
    auto* device = setup != nullptr ? setup->getDeviceNamed (serial) : nullptr;

    if (device == nullptr)
        return false;

    action (*device, *setup);
    return true;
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

    const StateChange state (*context);
    auto* setup = context->getSetup();

    if (setup == nullptr)
        return false;

    action (*setup);
    return true;
}

bool MainController::withDeviceOnBus (const juce::String& serial,
                                      const std::function<void (KNetDevice&, SystemSetup&)>& action)
{
    auto& step = context->controllerStep;

    if (step.isHeldByMe())
        return withDevice (serial, action);

    // A device sequence holds the step for seconds: the worker gives up instead of waiting for it.
    constexpr int tryEveryMs = 5;

    for (int waited = 0; !step.try_lock(); waited += tryEveryMs)
    {
        if (waited >= busyWaitMs)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (tryEveryMs));
    }

    const bool found = withDevice (serial, action);
    step.unlock();
    return found;
}
