/*
 * Passes the main window's questions and requests about the setup on to the controller, which does
 * the work and calls back. It holds only a reference, so the controller must outlive it. The state
 * summary is built here, from the controller's latest snapshot.
 */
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

void ControllerSetupSource::importTemplateSetup (std::function<void (bool imported)> done)
{
    controller.importTemplateSetupAsync (std::move (done));
}

void ControllerSetupSource::loadLastUsedSetup (std::function<void()> done)
{
    // The load's result is dropped, so done runs whether or not a setup was read; it may be null.
    controller.loadLastUsedSetupAsync (
        [done = std::move (done)] (bool)
        {
            if (done != nullptr)
                done();
        });
}

void ControllerSetupSource::whenSetupRead (std::function<void()> then)
{
    controller.whenStartupSetupRead (std::move (then));
}

void ControllerSetupSource::readSetupFile (const juce::File& file, std::function<void (bool read)> done)
{
    controller.readSetupAsync (file.getFullPathName(), std::move (done));
}

SetupSource::State ControllerSetupSource::getState() const
{
    // Read while the controller thread may be busy with a whole sequence.
    const auto snapshot = controller.latestSnapshot();
    // The snapshot is held until the end, so the name and the counts belong to the same moment;
    // loaded is asked of the controller separately.
    State state;
    state.loaded = controller.isSetupLoaded();
    state.devices = static_cast<int> (snapshot->devices.size());
    state.groups = static_cast<int> (snapshot->groups.size());
    state.name = snapshot->setupName;

    for (const auto& device : snapshot->devices)
        state.onlineDevices += device.online ? 1 : 0;

    return state;
}
