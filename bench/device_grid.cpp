// The main view's grid with a full network of 123 devices (sim/data/scenarios/full-network.json):
// the devices' display states read, one refresh of every cell and one paint of the whole grid into
// an image, as the view's 500 ms timer does it. Goal: under 25 ms (5 % of the timer period); a 60 Hz frame is reported
// beside it.

#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"
#include "layout/HexGridGeometry.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int gridRings = 7;    // 127 device cells: room for the 123 devices
constexpr int gridSide = 700;   // pixels, about what the main view gives its grid on a large window
constexpr double goalMs = 25.0; // 5 % of the 500 ms refresh period
constexpr double frameMs = 1000.0 / 60.0;

/** The main control view as the grid's cells see it, with the level meters on. */
class MainViewStandIn : public juce::Component, public GridHostPage
{
public:
    bool showsLevelMeters() const override { return true; }
    void clearCellStates() override {}
};

/** The scenario's network, its device records read once, and a grid showing them. */
struct FullNetwork
{
    FullNetwork()
    {
        const auto loaded =
            scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"));

        if (loaded.failed())
        {
            juce::Logger::outputDebugString ("full-network.json: " + loaded.getErrorMessage());
            return;
        }

        engine = std::make_unique<kvnKNetEngine> (scenario.makeNetwork(), sleeper, false);
        engine->getLink().connect();

        int ring = 0, index = 0;

        for (const auto& device : scenario.getDevices())
        {
            const int address = device.entry.address;
            engine->setNodeId (address, device.entry.uniqueId);

            auto record = std::make_unique<KNetDevice>();
            record->setEngine (engine.get());
            record->initFromNetwork (device.entry.uniqueId);
            models.push_back (ModelFactory::makeForModelNumber (device.entry.identity.model, 0));
            models.back()->setEngine (engine.get());
            models.back()->setSerialNumber (device.entry.uniqueId);
            models.back()->setAddress (address);
            record->setModel (models.back().get());
            record->setAddress (address);
            record->getPlacementLabel (ring, index, 1, false);
            record->setLayoutState (DeviceStateCode::normal);
            record->checkOnline();
            record->parseStatusReply();
            list.push_back (record.get());
            records.push_back (std::move (record));

            if (++index >= HexGridGeometry::cellsInRing (ring))
            {
                ++ring;
                index = 0;
            }
        }

        page.setSize (gridSide, gridSide);
        grid = std::make_unique<CustomHexLayoutComponent> (gridRings, false);
        grid->setBounds (0, 0, gridSide, gridSide);
        page.addAndMakeVisible (*grid);
        grid->setDevices (describeDevices (list), true);
    }

    ~FullNetwork() { grid.reset(); }

    sim::SimSleeper sleeper;
    sim::Scenario scenario;
    std::unique_ptr<kvnKNetEngine> engine;
    std::vector<std::unique_ptr<DeviceModel>> models;
    std::vector<std::unique_ptr<KNetDevice>> records;
    std::vector<KNetDevice*> list;
    MainViewStandIn page;
    std::unique_ptr<CustomHexLayoutComponent> grid;
};

void BM_RefreshAndPaintGridOf123Devices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    FullNetwork network;

    if (network.grid == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    juce::Image image (juce::Image::ARGB, gridSide, gridSide, true);

    for (auto _ : state)
    {
        network.grid->updateDevices (describeDevices (network.list));
        network.grid->refreshCells();
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        network.grid->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (gridSide / 2, gridSide / 2));
    }

    state.counters["devices"] = static_cast<double> (network.list.size());
    state.counters["goal_ms"] = goalMs;
    state.counters["frame_ms"] = frameMs;
}
} // namespace

BENCHMARK (BM_RefreshAndPaintGridOf123Devices)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
