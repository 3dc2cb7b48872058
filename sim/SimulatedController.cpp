#include "sim/SimulatedController.h"

namespace sim
{
SimulatedController::SimulatedController (std::shared_ptr<HidTransport> adapter, std::shared_ptr<HidTransport> knob,
                                          const juce::String& folderPrefix)
    : root (juce::File::createTempFile (folderPrefix)), platform ((root.createDirectory(), root))
{
    MainController::Services services;
    services.adapterTransport = std::move (adapter);
    services.knobTransport = std::move (knob);
    services.sleeper = &sleeper;
    services.platform = &platform;
    services.startThread = false;
    services.startLinkThread = false;
    controller = std::make_unique<MainController> (std::move (services));
    controller->initialise (versionText);
}

SimulatedController::~SimulatedController()
{
    controller.reset();
    root.deleteRecursively();
}
} // namespace sim
