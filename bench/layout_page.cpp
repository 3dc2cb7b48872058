// The layout page on the full network of 123 devices (sim/data/scenarios/full-network.json): a
// template change, which builds the 6-ring grid anew and gives 60 placed devices their cells and
// pictures, drawn once; and updateDeviceLists with every device found (122: one of the 123 is
// offline from the start), which takes a new snapshot of the controller and sorts it into the three
// lists and the cells. Goal for each: under 16.7 ms, a
// frame at 60 Hz.

#include "layout/ui/CreateLayoutComponent.h"
#include "platform/PromptService.h"
#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int pageWidth = 900, pageHeight = 586;
constexpr double frameMs = 1000.0 / 60.0;

/** A controller on the full network with the first `placed` devices laid out, and its layout page
    on a 6-ring template. */
struct FullNetworkLayout
{
    explicit FullNetworkLayout (int placed)
    {
        if (scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"))
                .failed())
            return;

        simulated = std::make_unique<sim::SimulatedController> (scenario.makeNetwork(), scenario.makePowerMate());
        devices = sim::placeDiscoveredDevices (**simulated, placed);
        page = std::make_unique<CreateLayoutComponent> (**simulated, prompts);
        page->getLayoutStyleBox().setText ("Huge", juce::sendNotificationSync);
        page->setSize (pageWidth, pageHeight);
        page->updateDeviceLists();
    }

    ~FullNetworkLayout()
    {
        page.reset();
        simulated.reset();
    }

    sim::Scenario scenario;
    ScriptedPromptService prompts;
    std::unique_ptr<sim::SimulatedController> simulated;
    std::unique_ptr<CreateLayoutComponent> page;
    int devices = 0;
};

void BM_TemplateChangeRebuilds6RingGridWith60Devices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    FullNetworkLayout layout (60);

    if (layout.page == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);

    for (auto _ : state)
    {
        layout.page->comboBoxChanged (&layout.page->getLayoutStyleBox());
        juce::Graphics g (image);
        layout.page->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (pageWidth / 2, pageHeight / 2));
    }

    state.counters["rings"] = layout.page->getGrid()->getRingCount();
    state.counters["devices"] = layout.devices;
    state.counters["goal_ms"] = frameMs;
}

void BM_UpdateDeviceLists123Devices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    FullNetworkLayout layout (60); // the rest wait in the UnPlaced cell

    if (layout.page == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    for (auto _ : state)
        layout.page->updateDeviceLists();

    state.counters["devices"] =
        static_cast<double> (layout.page->getPlacedDevices().size() + layout.page->getUnplacedDevices().size() +
                             layout.page->getNotUsedDevices().size());
    state.counters["goal_ms"] = frameMs;
}
} // namespace

BENCHMARK (BM_TemplateChangeRebuilds6RingGridWith60Devices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UpdateDeviceLists123Devices)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
