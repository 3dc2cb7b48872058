// The menu bar's six menus built as they are on every open, from the controller of a 124-device
// setup (115 two-way monitors and a TK subwoofer with its eight channels, every device placed),
// ten recent files, logged out, on the main control view: one build of each menu (goal: under
// 1 ms, well inside a 16.7 ms frame).

#include "app/MenuItems.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/MainComponent.h"
#include "common/BenchWorkspace.h"
#include "controller/ControllerInternals.h"
#include "platform/PromptService.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int monitors = 115;
constexpr int recentFiles = 10;

/** The controller on the network of 124 devices, all placed in the group, and ten setup files
    written, so that the recent-file list is full. */
struct MenuBarBench
{
    MenuBarBench()
    {
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        for (uint32_t id = 1; id <= monitors; ++id)
            addDevice (catalogue, "Q201A", 0x100000 + id);

        addDevice (catalogue, "RAZ503I", 0x200000);
        simulated = std::make_unique<sim::SimulatedController> (network, nullptr, "orv-bench-menus");
        auto& controller = **simulated;
        auto& setup = *ControllerInternals::setup (controller);
        {
            const ControllerOwner::Turn lock;
            controller.getEngine()->discoverNodes();
            setup.syncWithNetwork();

            for (int i = 0; i < setup.getNumDevices(); ++i)
            {
                setup.getDevice (i)->getPlacementLabel (1 + i / 60, i % 60, KNetDevice::defaultLayer, false);
                setup.getDevice (i)->getModel()->setGroupOn (true);
            }
        }
        devices = setup.getNumDevices();

        for (int i = 0; i < recentFiles; ++i)
            controller.WriteSetup (
                workspace.folder.getChildFile ("Studio " + juce::String (i) + ".tyr").getFullPathName(), false);

        setupSource = std::make_unique<ControllerSetupSource> (controller);
        PageFactory pages;
        pages.add (PageIds::monitorController, [] { return std::make_unique<juce::Component>(); });
        MenuServices menus;
        menus.controller = &controller;
        main = std::make_unique<MainComponent> (settings, *setupSource, prompts, std::move (pages), std::move (menus));
    }

    ~MenuBarBench()
    {
        main.reset();
        simulated.reset();
    }

    void addDevice (const sim::SimCatalogue& catalogue, const juce::String& model, uint32_t id)
    {
        sim::SimDeviceEntry entry;
        entry.uniqueId = id;
        entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
        network->addDevice (sim::SimDeviceFactory::make (entry));
    }

    BenchWorkspace workspace{"orv-bench-menu-files"};
    std::shared_ptr<sim::SimNetwork> network = std::make_shared<sim::SimNetwork>();
    std::unique_ptr<sim::SimulatedController> simulated;
    juce::PropertySet settings;
    ScriptedPromptService prompts;
    std::unique_ptr<ControllerSetupSource> setupSource;
    std::unique_ptr<MainComponent> main;
    int devices = 0;
};

void BM_BuildMenu (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto menu = static_cast<int> (state.range (0));
    MenuBarBench bench;
    const auto name = MenuItems::names()[menu];
    int items = 0;

    for (auto _ : state)
    {
        auto popup = bench.main->getMenuForIndex (menu, name);
        items = popup.getNumItems();
        benchmark::DoNotOptimize (items);
    }

    state.SetLabel (name.toStdString());
    state.counters["devices"] = bench.devices;
    state.counters["recent_files"] = bench.simulated->controller->getRecentFiles().size();
    state.counters["top_level_items"] = items;
    state.counters["goal_ms"] = 1.0;
}
} // namespace

BENCHMARK (BM_BuildMenu)->DenseRange (MenuItems::fileMenu, MenuItems::helpMenu)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
