#include "settings/ui/SettingsWindows.h"

#include "layout/DeviceWindowTitles.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/HexTestComponent.h"
#include "layout/ui/RegisteredWindowOpener.h"
#include "settings/ui/DeviceControlComponent.h"
#include "settings/ui/DeviceSettingsDialogs.h"
#include "settings/ui/TestControlsComponent.h"
#include "ui/Utils.h"

void SettingsWindows::registerIn (RegisteredWindowOpener& opener, MainController& controller,
                                  SnapshotPublisher& snapshots)
{
    using Device = ControllerSnapshot::Device;

    opener.deviceSettings = [&controller] (const Device& device, HexTestComponent& cell)
    { DeviceSettingsDialogs::open (controller, device, cell); };

    opener.deviceControl = [&controller, &snapshots] (const Device& device, HexTestComponent& cell)
    {
        DeviceControlComponent::Services services;
        services.controller = &controller;
        services.snapshots = &snapshots;

        // The page that opened the panel asks about the update, if it is still there by then.
        juce::Component::SafePointer<juce::Component> page (
            dynamic_cast<juce::Component*> (GridHostPage::find (cell.getParentComponent())));
        services.confirmFirmwareUpdate = [page] (const juce::String& serial)
        {
            if (auto* host = dynamic_cast<GridHostPage*> (page.getComponent()))
                host->confirmFirmwareUpdate (serial);
        };

        cell.launchCallOutBox (std::make_unique<DeviceControlComponent> (std::move (services), device, &cell));
    };

    opener.testControls = [&controller] (const Device& device)
    {
        Utils::ShowInWindow (std::make_unique<TestControlsComponent> (controller, device),
                             DeviceWindowTitles::testControls (device), DeviceWindowOpener::testControlsWidth,
                             DeviceWindowOpener::testControlsHeight);
    };
}
