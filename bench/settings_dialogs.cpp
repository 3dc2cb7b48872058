// Opening and filling each model's settings dialog in a full setup: 123 simulated devices on the
// bus (the node table's limit; the TK subwoofer brings its eight outputs, so the setup holds 130),
// every one placed in a digital group. The dialog is made as a cell's click makes it: the device
// found by serial, its model, the group and the device list read. Goal: under 16.7 ms each (one
// frame at 60 Hz).

#include "controller/ControllerInternals.h"
#include "controller/SnapshotPublisher.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/ui/DeviceSettingsDialogs.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int busDevices = 123;
const char* const dialogModels[] = {"Q401A", "Q502A", "Q901A", "Q901B", "R602A", "RAZ503I"};

/** The full setup, made once for all runs. */
struct FullSetup
{
    struct Quiet final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    FullSetup()
    {
        juce::Logger::setCurrentLogger (&quiet);
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        for (int i = 0; i < busDevices; ++i)
        {
            sim::SimDeviceEntry entry;
            entry.uniqueId = 0x300000u + static_cast<uint32_t> (i);
            const char* model = i < 6 ? dialogModels[i] : (i % 2 == 0 ? "Q201A" : "Q203A");
            entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
            network->addDevice (sim::SimDeviceFactory::make (entry));
        }

        simulated = std::make_unique<sim::SimulatedController> (network);
        controller = simulated->controller.get();
        controller->getAdapterNode()->refresh (true);
        const ControllerOwner::Turn state;
        controller->getEngine()->discoverNodes();
        auto& setup = *ControllerInternals::setup (*controller);
        setup.syncWithNetwork();

        for (int i = 0; i < setup.getNumDevices(); ++i)
        {
            auto* device = setup.getDevice (i);
            device->getPlacementLabel (1 + i / 60, i % 60, KNetDevice::defaultLayer, false);

            if (auto* model = device->getModel())
                model->setGroupOn (true);
        }

        setup.getActiveGroup()->setInputMode (SpeakerGroup::digitalInputMode);
    }

    ~FullSetup()
    {
        simulated.reset();
        juce::Logger::setCurrentLogger (nullptr);
    }

    /** The display state of the first device of that class. */
    ControllerSnapshot::Device find (const juce::String& className)
    {
        SnapshotPublisher snapshots (*controller);

        for (const auto& d : snapshots.get()->devices)
            if (d.className == className)
                return d;

        return {};
    }

    Quiet quiet;
    std::shared_ptr<sim::SimNetwork> network{std::make_shared<sim::SimNetwork>()};
    std::unique_ptr<sim::SimulatedController> simulated;
    MainController* controller = nullptr;
};

/** Made at the first run and gone before JUCE shuts down at the end of main (a static setup
    outliving JUCE's own objects crashed the program's exit). */
std::unique_ptr<FullSetup> sharedSetup;

FullSetup& fullSetup()
{
    if (sharedSetup == nullptr)
        sharedSetup = std::make_unique<FullSetup>();

    return *sharedSetup;
}

void BM_OpenSettingsDialog (benchmark::State& state, const char* className)
{
    auto& setup = fullSetup();
    const auto device = setup.find (className);
    HexTestComponent cell (1, 0, false);
    bool opened = DeviceSettingsDialogs::create (*setup.controller, device, cell) != nullptr; // fonts loaded

    for (auto _ : state)
    {
        auto dialog = DeviceSettingsDialogs::create (*setup.controller, device, cell);
        opened = opened && dialog != nullptr;
        benchmark::DoNotOptimize (dialog.get());
    }

    if (!opened)
        state.SkipWithError ("no dialog for the class");

    state.counters["goalMs"] = 16.7;
}
} // namespace

BENCHMARK_CAPTURE (BM_OpenSettingsDialog, SubwooferGen2, "SubwooferGen2")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_OpenSettingsDialog, SubwooferGen1, "SubwooferGen1")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_OpenSettingsDialog, AesEbuDev, "AesEbuDev")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_OpenSettingsDialog, AesEbuDevGen2, "AesEbuDevGen2")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_OpenSettingsDialog, WooferExtensionGen2, "WooferExtensionGen2")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_OpenSettingsDialog, TKMonitorGen1, "TKMonitorGen1")->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // one message manager and look-and-feel for all runs
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedSetup.reset();
    return 0;
}
