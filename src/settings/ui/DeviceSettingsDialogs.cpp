#include "settings/ui/DeviceSettingsDialogs.h"

#include "controller/MainController.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/ui/DQ901SettingsComponent.h"
#include "settings/ui/DeviceSettingsFrame.h"
#include "settings/ui/MonTKSettingsComponent.h"
#include "settings/ui/SubGen1SettingsComponent.h"
#include "settings/ui/SubGen2SettingsComponent.h"
#include "settings/ui/WooferSettingsComponent.h"

namespace DeviceSettingsDialogs
{
std::unique_ptr<juce::Component> create (MainController& controller, const ControllerSnapshot::Device& device,
                                         HexTestComponent& cell)
{
    using Kind = DeviceSettingsRules::DialogKind;

    switch (DeviceSettingsRules::dialogKindFor (device.className))
    {
    case Kind::monitorGen1:
        return std::make_unique<MonGen1SettingsComponent> (controller, device, &cell);
    case Kind::monitorGen2:
        return std::make_unique<MonitorSettingsComponent> (controller, device, &cell);
    case Kind::subwooferGen1:
        return std::make_unique<SubGen1SettingsComponent> (controller, device, &cell);
    case Kind::subwooferGen2:
        return std::make_unique<SubGen2SettingsComponent> (controller, device, &cell);
    case Kind::tkMonitor:
        return std::make_unique<MonTKSettingsComponent> (controller, device, &cell);
    case Kind::wooferExtension:
        return std::make_unique<WooferSettingsComponent> (controller, device, &cell);
    case Kind::digitalInterface:
        return std::make_unique<DQ901SettingsComponent> (controller, device, &cell);
    case Kind::none:
        break;
    }

    return nullptr;
}

std::unique_ptr<juce::Component> create (const ControllerSnapshot::Device& device, HexTestComponent& cell)
{
    auto* controller = MainController::getInstance();
    return controller != nullptr ? create (*controller, device, cell) : nullptr;
}

bool open (MainController& controller, const ControllerSnapshot::Device& device, HexTestComponent& cell)
{
    auto dialog = create (controller, device, cell);

    if (dialog == nullptr)
        return false;

    cell.launchCallOutBox (std::move (dialog));
    return true;
}
} // namespace DeviceSettingsDialogs
