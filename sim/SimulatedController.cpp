/*
 * Sets up a MainController on simulated services and takes it down again, with the queued commands
 * run by the caller's thread.
 */
#include "sim/SimulatedController.h"

#include "control/knob/PowerMateInput.h"
#include "controller/Supervision.h"

namespace sim
{
// createTempFile() only picks a name, so the comma expression creates the folder before platform
// gets it.
SimulatedController::SimulatedController (std::shared_ptr<HidTransport> adapter, std::shared_ptr<InputEventSource> knob,
                                          const juce::String& folderPrefix)
    : root (juce::File::createTempFile (folderPrefix)), platform ((root.createDirectory(), root))
{
    MainController::Services services;
    services.adapterTransport = std::move (adapter);
    services.makeKnob = PowerMateInput::factory (std::move (knob));
    services.sleeper = &sleeper;
    services.platform = &platform;
    services.startThread = false;
    services.startLinkThread = false;
    controller = std::make_unique<MainController> (std::move (services));
    controller->initialise (versionText);
    runCommands();
}

int SimulatedController::runCommands()
{
    return controller->getSupervision().runQueuedCommands();
}

SimulatedController::~SimulatedController()
{
    // The controller goes first, as it was given pointers to sleeper and platform.
    controller.reset();
    root.deleteRecursively();
}
} // namespace sim
