#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

class DeviceModel;
class KNetDevice;
class MainController;
class SystemSetup;

/** The device a settings window acts on: the controller and the device's serial text. The window
    keeps no pointer into the setup and never reads the live device: each change and each copy of
    what it shows is made by the controller's owner, which finds the device anew, so a device that
    went away (a setup read meanwhile) is simply not found. */
class DeviceTarget
{
public:
    DeviceTarget (MainController& mainController, const juce::String& deviceSerial)
        : controller (mainController), serial (deviceSerial)
    {
    }

    MainController& getController() const { return controller; }
    const juce::String& getSerial() const { return serial; }

    /** A change that sends requests to the device: made at once while no controller thread runs
        and nothing waits for it, otherwise handed to the controller thread
        (MainController::changeDevice); nothing when the device is gone by then. `done` runs on
        the message thread after it: what the dialog shows of the change is read back there. */
    void change (std::function<void (KNetDevice&, SystemSetup&)> action, std::function<void()> done = {}) const;

    /** change() with the device's model in the active group; nothing without one. */
    void changeModel (std::function<void (DeviceModel&, KNetDevice&, SystemSetup&)> action,
                      std::function<void()> done = {}) const;

    /** A copy of what a view shows of the device, made by the controller's owner as change() makes
        a change (never a read of the live device on the message thread while a controller thread
        runs or a command waits before it): `done` gets the copy on the message thread, or nothing
        when the setup holds the device no more. */
    template <typename Copy>
    void read (std::function<Copy (KNetDevice&, SystemSetup&)> copy,
               std::function<void (const std::optional<Copy>&)> done) const
    {
        auto copied = std::make_shared<std::optional<Copy>>();
        change ([copy = std::move (copy), copied] (KNetDevice& device, SystemSetup& setup)
                { *copied = copy (device, setup); },
                [copied, done = std::move (done)]
                {
                    if (done != nullptr)
                        done (*copied);
                });
    }

    /** read() of what a view shows of the device and its model in the active group: `done` gets
        nothing when the setup holds the device no more or the device has no model. */
    template <typename Copy>
    void readModel (std::function<Copy (DeviceModel&, KNetDevice&, SystemSetup&)> copy,
                    std::function<void (const std::optional<Copy>&)> done) const
    {
        auto copied = std::make_shared<std::optional<Copy>>();
        change (
            [copy = std::move (copy), copied] (KNetDevice& device, SystemSetup& setup)
            {
                if (auto* model = modelOf (device))
                    *copied = copy (*model, device, setup);
            },
            [copied, done = std::move (done)]
            {
                if (done != nullptr)
                    done (*copied);
            });
    }

    /** A settings dialog's name editor: a non-empty text becomes the device's name, written by the
        controller's owner as change() makes a change (`done` after it); an empty one changes
        nothing. */
    void rename (const juce::String& text, std::function<void()> done = {}) const;

private:
    static DeviceModel* modelOf (KNetDevice& device);

    MainController& controller;
    const juce::String serial;
};
