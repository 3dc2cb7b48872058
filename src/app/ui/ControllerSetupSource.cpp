#include "app/ui/ControllerSetupSource.h"

#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"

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
    // Read while the controller thread may hold the state lock for a whole sequence.
    const auto snapshot = controller.latestSnapshot();
    State state;
    state.loaded = controller.isSetupLoaded();
    state.devices = static_cast<int> (snapshot->devices.size());
    state.groups = static_cast<int> (snapshot->groups.size());
    state.name = snapshot->setupName;

    for (const auto& device : snapshot->devices)
        state.onlineDevices += device.online ? 1 : 0;

    return state;
}
