// The long device sequences on a zero-latency simulated network with the pauses recorded, not
// slept: storing settings into a 124-device group and its factory reset (goal: at most 1 ms of CPU
// per device; the frames per device and the pause total are reported, 2 x n x 50 ms being the
// store's floor; the node table has room for 123 devices, addresses 2 to 124); the rewrite of a
// 100-speaker "toorv.json" with 544-point arrays (3.75 MB), in memory and as the program does it,
// read from the file and durably written back (goal for the latter: 16.7 ms, one frame); and a
// replacement's copies over 10 group folders against plain synced copies, in order in one run
// (counter "ratio", goal 1.5).

#include "calibration/ReplacementFiles.h"
#include "calibration/ReplacementResultFile.h"
#include "controller/ControllerInternals.h"
#include "controller/DeviceOperations.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include "common/Ratio.h"
#include "common/SimulatedGroup.h"

#include <ctime>
#include <random>

namespace
{
using Quiet = SimulatedGroup::Quiet;

constexpr int groupSize = 124;

template <typename Sequence> void runSequence (benchmark::State& state, Sequence sequence)
{
    SimulatedGroup group (groupSize);
    const int devices = ControllerInternals::setup (*group.controller)->getNumDevices();
    group.network->clearReceivedFrames();
    group.sleeper->reset();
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
    state.counters["pauseMsPerRun"] = static_cast<double> (group.sleeper->getElapsedMs()) / perRun;
    state.counters["pauseFloorMs"] = 2.0 * devices * DeviceStoring::storeRefreshPauseMs;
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
/** Built once, in one buffer: a few hundred thousand appends to a juce::String would copy the
    whole text each time. */
const std::string& realSizeResult()
{
    static const std::string text = []
    {
        std::mt19937_64 random (7);
        std::uniform_real_distribution<double> values (-120.0, 20.0);
        std::string json;
        json.reserve (4 * 1024 * 1024);
        json += "{\n  \"f\": [";

        for (int i = 0; i < 544; ++i)
            json.append (i > 0 ? ", " : "").append (juce::String (20.0 * std::pow (1.0126, i), 17).toRawUTF8());

        json += "],\n  \"speaker\": [\n";

        for (int s = 0; s < 100; ++s)
        {
            json.append (s > 0 ? ",\n" : "")
                .append ("    {\"uid\": \"" + std::to_string (5000000 + s) + "\", \"raw\": {");

            for (const auto* key : {"Hmsmdb", "Hsmdb", "Hphase"})
            {
                json.append (std::string (key) == "Hmsmdb" ? "" : ", ").append ("\"").append (key).append ("\": [");
                for (int i = 0; i < 544; ++i)
                    json.append (i > 0 ? ", " : "").append (juce::String (values (random), 17).toRawUTF8());
                json += "]";
            }

            json += "}, \"delayrel\": 0.00123, \"levelcorrdb\": -1.5}";
        }

        return json + "\n  ]\n}\n";
    }();

    return text;
}

void BM_RewriteResult (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const auto& text = realSizeResult();

    for (auto _ : state)
    {
        std::string rewritten;
        juce::String reason;
        benchmark::DoNotOptimize (
            ReplacementResultFile::rewriteText (text, "5000099", "6000000", rewritten, reason)); // the last entry
    }

    state.counters["bytes"] = static_cast<double> (text.size());
    juce::Logger::setCurrentLogger (nullptr);
}

/** As the program does it: the file read, rewritten and durably written back (the uid handed
    back and forth, so that every run rewrites). */
void BM_RewriteResultFile (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const auto folder = juce::File::createTempFile ("orv-bench-result");
    folder.createDirectory();
    const auto file = folder.getChildFile ("toorv.json");
    file.replaceWithData (realSizeResult().data(), realSizeResult().size());
    bool handedOver = false;

    for (auto _ : state)
    {
        const auto outcome = handedOver ? ReplacementResultFile::rewrite (file, "6000000", "5000099")
                                        : ReplacementResultFile::rewrite (file, "5000099", "6000000");

        if (outcome != ReplacementResultFile::Outcome::rewritten)
            state.SkipWithError ("the result was not rewritten");

        handedOver = !handedOver;
    }

    state.counters["bytes"] = static_cast<double> (file.getSize());
    state.counters["goalMs"] = 16.7;
    folder.deleteRecursively();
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

            for (const auto& suffix : ReplacementFiles::measurementSuffixes())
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

/** The files of a replacement in every group folder: as the program copies them, against plain
    copies (the target deleted, written anew and flushed). */
void BM_ReplacementCopies (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    Folders folders;

    Ratio::measure (
        state,
        [&folders]
        {
            for (int g = 0; g < 10; ++g)
                ReplacementFiles::copyMeasurementFiles (folders.root.getChildFile ("group" + juce::String (g)), "1001",
                                                        "2002");
        },
        [&folders]
        {
            for (int g = 0; g < 10; ++g)
            {
                const auto folder = folders.root.getChildFile ("group" + juce::String (g));

                for (const auto& suffix : ReplacementFiles::measurementSuffixes())
                {
                    const auto target = folder.getChildFile ("3003" + suffix);
                    target.deleteFile();
                    juce::FileInputStream in (folder.getChildFile ("1001" + suffix));
                    juce::FileOutputStream out (target);
                    out.writeFromInputStream (in, -1);
                    out.flush();
                }
            }
        },
        1.5);

    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_StoreSettings)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FactoryReset)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RewriteResult)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RewriteResultFile)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ReplacementCopies)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
