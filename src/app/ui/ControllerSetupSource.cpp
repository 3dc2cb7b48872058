#include "app/ui/ControllerSetupSource.h"

#include "controller/ControllerInternals.h"
#include "controller/SystemSetup.h"

bool ControllerSetupSource::isSetupLoaded() const
{
    return controller.isSetupLoaded();
}

bool ControllerSetupSource::templateExists() const
{
    return controller.hasTemplateSetup();
}

bool ControllerSetupSource::importTemplateSetup()
{
    return controller.importTemplateSetup();
}

void ControllerSetupSource::loadLastUsedSetup()
{
    controller.loadLastUsedSetup();
}

SetupSource::State ControllerSetupSource::getState() const
{
    State state;
    state.loaded = controller.isSetupLoaded();

    for (const auto* device : controller.copyDeviceList())
    {
        ++state.devices;
        state.onlineDevices += device->isOnline() ? 1 : 0;
    }

    if (const auto* setup = ControllerInternals::setup (controller))
    {
        state.groups = setup->getGroupCount();
        state.name = setup->getSettings().setupName;
    }

    return state;
}
