// The reference level run's search on the simulated network, its pauses not waited: one pass at
// the target (the level applied, the supervision steps, the two readings) with the monitor chosen,
// soloed and its noise switched on and off (goal: under 1 ms; the pass itself waits 2 s).

#include "calibration/ReferenceLevelRun.h"
#include "controller/ControllerReferenceLevelTarget.h"
#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimAdapter.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Pauses that end at once. */
struct NoPauses final : CalibrationJobProgress
{
    bool shouldStop() const override { return false; }
    void setProgress (double) override {}
    void setStatus (const juce::String&) override {}
    bool wait (int) override { return true; }
};

void BM_ReferenceLevelRunOfOnePass (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    sim::Scenario scenario;
    scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/demo.json"));
    auto network = scenario.makeNetwork();
    {
        sim::SimulatedController simulated (network, scenario.makePowerMate());
        auto& controller = *simulated;
        sim::placeDiscoveredDevices (controller);
        controller.supervise(); // the first step starts the network afresh
        network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{-41, -35}); // 73 dB SPL
        controller.supervise();
        ControllerReferenceLevelTarget target (controller);
        NoPauses progress;
        int passes = 0, succeeded = 0;

        for (auto _ : state)
        {
            target.storeLoudness ({-23, 73, -120.0f});
            ReferenceLevelRun run (target);
            run.run (progress);
            passes += run.getResult().passes;
            succeeded += run.getResult().ending == ReferenceLevelRun::Ending::succeeded ? 1 : 0;
        }

        state.counters["goalMs"] = 1;
        state.counters["passesPerRun"] = benchmark::Counter (passes, benchmark::Counter::kAvgIterations);
        state.counters["succeededPerRun"] = benchmark::Counter (succeeded, benchmark::Counter::kAvgIterations);
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_ReferenceLevelRunOfOnePass)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
