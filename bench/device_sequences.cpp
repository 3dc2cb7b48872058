// The long device sequences on a zero-latency simulated network with the pauses recorded, not
// slept: storing settings into a 124-device group and its factory reset (goal: at most 1 ms of CPU
// per device; the frames per device and the pause total are reported, 2 x n x 50 ms being the
// store's floor; the node table has room for 123 devices, addresses 2 to 124), the rewrite of a 100-speaker
// "toorv.json" with 544-point arrays (goal 16.7 ms), and a replacement's copies over 10 group folders against plain
// synced copies (goal 1.5 x).

#include "calibration/ReplacementResultFile.h"
#include "controller/ControllerInternals.h"
#include "controller/DeviceOperations.h"
#include "controller/Supervision.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

namespace
{
struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

constexpr int groupSize = 124;

/** A controller whose group holds as many placed second-generation monitors as the node table
    takes (123 of the 124 offered). */
struct Group
{
    Group()
    {
        juce::Logger::setCurrentLogger (&quiet);
        root.createDirectory();
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        for (int i = 0; i < groupSize; ++i)
        {
            sim::SimDeviceEntry entry;
            entry.uniqueId = 0x300000u + static_cast<uint32_t> (i);
            entry.identity = catalogue.find (i % 2 == 0 ? "Q201A" : "Q203A").value_or (sim::SimDeviceIdentity{});
            network->addDevice (sim::SimDeviceFactory::make (entry));
        }

        MainController::Services services;
        services.adapterTransport = network;
        services.sleeper = &sleeper;
        services.platform = &platform;
        services.startThread = false;
        services.startLinkThread = false;
        controller = std::make_unique<MainController> (services);
        controller->initialise ("4.2.2");
        controller->getSupervision().runQueuedCommands(); // the start-up's, without the thread
        controller->getAdapterNode()->refresh (true);
        {
            std::lock_guard<StateLock> state (ControllerInternals::stateLock (*controller));
            controller->getEngine()->discoverNodes();
            ControllerInternals::setup (*controller)->syncWithNetwork();
        }

        auto& s = *ControllerInternals::setup (*controller);

        for (int i = 0; i < s.getNumDevices(); ++i)
        {
            s.getDevice (i)->getPlacementLabel (1 + i / 60, i % 60, KNetDevice::defaultLayer, false);
            s.getDevice (i)->getModel()->setGroupOn (true);
        }
    }

    ~Group()
    {
        controller.reset();
        root.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    Quiet quiet;
    juce::File root{juce::File::createTempFile ("orv-bench")};
    FolderPlatformInfo platform{root};
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network{std::make_shared<sim::SimNetwork>()};
    std::unique_ptr<MainController> controller;
};

template <typename Sequence> void runSequence (benchmark::State& state, Sequence sequence)
{
    Group group;
    const int devices = ControllerInternals::setup (*group.controller)->getNumDevices();
    group.network->clearReceivedFrames();
    group.sleeper.reset();
    int64_t runs = 0;
    const auto cpuStart = std::clock();

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (sequence (*group.controller));
        ++runs;
    }

    const double perRun = static_cast<double> (runs);
    state.counters["devices"] = devices;
    const double cpuMs = 1000.0 * static_cast<double> (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    state.counters["cpuMsPerDevice"] = cpuMs / perRun / devices;
    state.counters["goalCpuMsPerDevice"] = 1.0;
    state.counters["framesPerDevice"] =
        static_cast<double> (group.network->getReceivedFrames().size()) / perRun / devices;
    state.counters["pauseMsPerRun"] = static_cast<double> (group.sleeper.getElapsedMs()) / perRun;
    state.counters["pauseFloorMs"] = 2.0 * devices * SystemSetup::storeRefreshPauseMs;
}

void BM_StoreSettings (benchmark::State& state)
{
    runSequence (state, [] (MainController& c) { return c.getDevices().storeSettingsToDevices(); });
}

void BM_FactoryReset (benchmark::State& state)
{
    runSequence (state, [] (MainController& c) { return c.factoryResetGroupDevices(); });
}

//==============================================================================
std::string realSizeResult()
{
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> values (-120.0, 20.0);
    juce::String text ("{\n  \"f\": [");

    for (int i = 0; i < 544; ++i)
        text << (i > 0 ? ", " : "") << juce::String (20.0 * std::pow (1.0126, i), 17);

    text << "],\n  \"speaker\": [\n";

    for (int s = 0; s < 100; ++s)
    {
        text << (s > 0 ? ",\n" : "") << "    {\"uid\": \"" << juce::String (5000000 + s) << "\", \"raw\": {";

        for (const auto* key : {"Hmsmdb", "Hsmdb", "Hphase"})
        {
            text << (juce::String (key) == "Hmsmdb" ? "" : ", ") << "\"" << key << "\": [";
            for (int i = 0; i < 544; ++i)
                text << (i > 0 ? ", " : "") << juce::String (values (random), 17);
            text << "]";
        }

        text << "}, \"delayrel\": 0.00123, \"levelcorrdb\": -1.5}";
    }

    return (text << "\n  ]\n}\n").toStdString();
}

void BM_RewriteResult (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const auto text = realSizeResult();

    for (auto _ : state)
    {
        std::string rewritten;
        juce::String reason;
        benchmark::DoNotOptimize (
            ReplacementResultFile::rewriteText (text, "5000099", "6000000", rewritten, reason)); // the last entry
    }

    state.counters["bytes"] = static_cast<double> (text.size());
    state.counters["goalMs"] = 16.7;
    juce::Logger::setCurrentLogger (nullptr);
}

//==============================================================================
/** Ten group folders, each with the eleven files of the old serial (a few recordings of 100 kB). */
struct Folders
{
    Folders()
    {
        for (int g = 0; g < 10; ++g)
        {
            const auto folder = root.getChildFile ("group" + juce::String (g));
            folder.createDirectory();

            for (const auto& suffix : DeviceOperations::replacementSuffixes())
            {
                juce::MemoryBlock block (suffix.endsWith (".wav") ? 100000 : 20000);
                block.fillWith (static_cast<uint8_t> (g));
                folder.getChildFile ("1001" + suffix).replaceWithData (block.getData(), block.getSize());
            }
        }
    }

    ~Folders() { root.deleteRecursively(); }

    juce::File root{juce::File::createTempFile ("orv-bench-replace")};
};

void BM_ReplacementCopies (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    Folders folders;

    for (auto _ : state)
        for (int g = 0; g < 10; ++g)
            MainController::copyMeasurementFilesForReplacement (folders.root.getChildFile ("group" + juce::String (g)),
                                                                "1001", "2002");

    juce::Logger::setCurrentLogger (nullptr);
}

/** The same files as a plain copy does it: the target deleted, written anew and flushed. */
void BM_PlainSyncedCopies (benchmark::State& state)
{
    Folders folders;

    for (auto _ : state)
        for (int g = 0; g < 10; ++g)
        {
            const auto folder = folders.root.getChildFile ("group" + juce::String (g));

            for (const auto& suffix : DeviceOperations::replacementSuffixes())
            {
                const auto target = folder.getChildFile ("2002" + suffix);
                target.deleteFile();
                juce::FileInputStream in (folder.getChildFile ("1001" + suffix));
                juce::FileOutputStream out (target);
                out.writeFromInputStream (in, -1);
                out.flush();
            }
        }
}
} // namespace

BENCHMARK (BM_StoreSettings)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FactoryReset)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RewriteResult)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReplacementCopies)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PlainSyncedCopies)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
