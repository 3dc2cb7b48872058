// The main control view with a full network of 123 devices (sim/data/scenarios/full-network.json):
// one timer refresh (the controller's snapshot made anew under its lock, the cells given their
// devices' states) and one paint of the whole view into an image (goal: under 25 ms, 5 % of the
// 500 ms timer; a 60 Hz frame is reported beside it), and updateGroupButtons with ten groups, which
// reads the snapshot anew too (goal: under 1 ms).

#include "common/PlacedFullNetwork.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/ControllerInternals.h"
#include "platform/PromptService.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int viewWidth = 1100, viewHeight = 760;
constexpr int groupCount = 10;

/** A controller on the full network with every device placed, and its main view. */
struct FullNetworkView
{
    FullNetworkView()
    {
        if (controller == nullptr)
            return;

        for (int i = 1; i < groupCount; ++i)
            ControllerInternals::setup (*controller)->addGroup();

        controller->activateGroup (1, false);
        simulated->runCommands();

        MonitorControllerComponent::Options options;
        options.updateNoticeDelayMs = 0;
        options.focusDelayMs = 0;
        view = std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
        view->setSize (viewWidth, viewHeight);
    }

    ~FullNetworkView()
    {
        view.reset();
        network.simulated.reset();
    }

    PlacedFullNetwork network;
    MainController* const controller = network.controller;
    sim::SimulatedController* const simulated = network.simulated.get();
    const int devices = network.placed;
    ScriptedPromptService prompts;
    std::unique_ptr<MonitorControllerComponent> view;
};

void BM_MainViewRefreshAndPaint123Devices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    FullNetworkView network;

    if (network.view == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);

    for (auto _ : state)
    {
        network.view->timerCallback();
        juce::Graphics g (image);
        network.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (viewWidth / 2, viewHeight / 2));
    }

    state.counters["devices"] = network.devices;
    state.counters["goal_ms"] = 25.0;
    state.counters["frame_ms"] = 1000.0 / 60.0;
}

void BM_UpdateGroupButtons10Groups123Devices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    FullNetworkView network;

    if (network.view == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    for (auto _ : state)
        network.view->updateGroupButtons();

    state.counters["groups"] = network.controller->getGroupCount();
    state.counters["devices"] = network.devices;
    state.counters["goal_ms"] = 1.0;
}
} // namespace

BENCHMARK (BM_MainViewRefreshAndPaint123Devices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UpdateGroupButtons10Groups123Devices)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
