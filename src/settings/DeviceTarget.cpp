/*
 * Passes work on a device to the controller, naming the device by its serial. changeModel() and
 * rename() wrap their work in an action and go through change(), the one call into the controller.
 */
#include "settings/DeviceTarget.h"

#include "controller/MainController.h"
#include "devices/record/KNetDevice.h"

DeviceModel* DeviceTarget::modelOf (KNetDevice& device)
{
    return device.getModel();
}

void DeviceTarget::change (std::function<void (KNetDevice&, SystemSetup&)> action, std::function<void()> done) const
{
    controller.changeDevice (serial, std::move (action), std::move (done));
}

void DeviceTarget::changeModel (std::function<void (DeviceModel&, KNetDevice&, SystemSetup&)> action,
                                std::function<void()> done) const
{
    change (
        [action = std::move (action)] (KNetDevice& device, SystemSetup& setup)
        {
            // The model is looked up when the action runs, not when it is handed over.
            if (auto* model = device.getModel())
                action (*model, device, setup);
        },
        std::move (done));
}

void DeviceTarget::rename (const juce::String& text, std::function<void()> done) const
{
    // An empty text returns before change(), so `done` is not called either.
    if (text.isNotEmpty())
        change ([text] (KNetDevice& device, SystemSetup&) { device.setName (text); }, std::move (done));
}
