// The main road: setVolume on the controller until the HID report is handed to the transport
// (goal: under 50 us against the 1 ms USB frame), on a zero-latency simulated network.

#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void BM_SetVolumeToReport (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto network = std::make_shared<sim::SimNetwork>();
    {
        sim::SimulatedController simulated (network);
        auto& controller = *simulated;
        float level = -40.0f;

        for (auto _ : state)
        {
            controller.setVolume (level, false);
            level = level < -41.0f ? -40.0f : level - 0.5f;
        }

        state.counters["goalUs"] = 50;
        state.counters["reportsPerChange"] =
            benchmark::Counter (static_cast<double> (network->getReportsWritten()), benchmark::Counter::kAvgIterations);
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_SetVolumeToReport)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
