#pragma once

#include "control/knob/InputEventSource.h"
#include "controller/MainController.h"
#include "platform/PlatformInfo.h"
#include "sim/SimSleeper.h"

#include <memory>

namespace sim
{
/** A controller on a simulated network for the benchmarks and the screenshot tool: its folders in
    a temporary folder of its own (deleted with it), waits simulated, no controller or link thread,
    started with initialise() before the constructor returns. The network stays the caller's: it
    may add devices to it before or after. */
class SimulatedController
{
public:
    static constexpr const char* versionText = "4.2.2";

    explicit SimulatedController (std::shared_ptr<HidTransport> adapter,
                                  std::shared_ptr<InputEventSource> knob = nullptr,
                                  const juce::String& folderPrefix = "orv-bench");
    ~SimulatedController();

    MainController& operator*() { return *controller; }

    /** Runs what was queued for the controller thread (which does not run here): after a group
        activation, a bypass, a new setup ... The number run. */
    int runCommands();
    MainController* operator->() { return controller.get(); }

    juce::File root;
    FolderPlatformInfo platform;
    SimSleeper sleeper;
    std::unique_ptr<MainController> controller;

private:
    JUCE_DECLARE_NON_COPYABLE (SimulatedController)
};
} // namespace sim
