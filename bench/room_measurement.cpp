// The CPU time of one attempt of the room measurement's acceptance loop with a capture that costs
// no time (goal: under 5 ms per attempt): a target that answers at once, so that only the loop's
// own work is timed (the file name, the judgement, the offset, the job entry). For reference, the
// same on a real controller over the zero-latency simulated network, the microphone scripted to be
// too loud twice before a good recording: there each attempt also streams, stores and saves a
// whole capture as a WAV file (see capture.cpp for that part alone).

#include "calibration/RoomMeasurementRun.h"
#include "common/SimulatedGroup.h"
#include "controller/ControllerMeasurementTarget.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int devices = 4;
constexpr int attemptsPerDevice = 3; // too loud, too loud, accepted

/** A run's progress that never pauses and is never stopped. */
struct NoPause final : CalibrationJobProgress
{
    bool shouldStop() const override { return false; }
    void setProgress (double) override {}
    void setStatus (const juce::String&) override {}
    bool wait (int) override { return true; }
};

/** A controller that answers at once, each device too loud twice, then good. */
struct ImmediateTarget final : RoomMeasurementTarget
{
    std::vector<Device> list;
    int attempt = 0;
    int entries = 0;

    std::vector<Device> copyDevices() override { return list; }
    void deleteCalibrationFiles() override {}
    void deleteMeasurementFiles() override {}
    void setLayoutState (const juce::String&, const juce::String&) override {}
    bool setCaptureFileName (const juce::String& name) override { return name.isNotEmpty(); }
    bool startMeasurement (const juce::String&, float, bool) override { return true; }
    void applyVolume (float) override {}

    MeasurementCapture readCapture() override
    {
        const bool loud = (attempt++ % attemptsPerDevice) < attemptsPerDevice - 1;
        return {MeasurementAcceptance::minimumSamples + 1, true, loud ? -2.0 : -20.0, loud ? -8.0 : -26.0};
    }

    void addMeasurementToJob (const juce::String&, int, double, bool) override { ++entries; }
};

/** Seconds per attempt. */
void setPerAttempt (benchmark::State& state, int attempts)
{
    state.counters["perAttempt"] = benchmark::Counter (static_cast<double> (attempts) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AcceptanceLoopImmediateTarget (benchmark::State& state)
{
    ImmediateTarget target;

    for (int i = 0; i < devices; ++i)
        target.list.push_back ({juce::String (1000 + i), juce::String (1000 + i), "TwowayGen2", "Monitor", true, true});

    for (auto _ : state)
    {
        RoomMeasurementRun run (target, 0, RoomMeasurementRun::localProgram);
        NoPause progress;
        run.run (progress);
        benchmark::DoNotOptimize (run.getResult().acceptedCount);
    }

    setPerAttempt (state, devices * attemptsPerDevice);
    state.counters["goalMs"] = 5;
}
BENCHMARK (BM_AcceptanceLoopImmediateTarget)->Unit (benchmark::kMicrosecond);

void BM_AcceptanceLoopSimulatedNetwork (benchmark::State& state)
{
    SimulatedGroup group (devices);
    auto& microphone = group.network->getAdapter().getMicrophone();
    const sim::SimMicrophone::ScriptedCapture loud{-2.0, -8.0}, good{-20.0, -26.0};
    ControllerMeasurementTarget target (*group.controller);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < devices; ++i)
            microphone.scriptCaptures (0x300000u + static_cast<uint32_t> (i), {loud, loud, good});
        state.ResumeTiming();

        RoomMeasurementRun run (target, 0, RoomMeasurementRun::localProgram);
        NoPause progress;
        run.run (progress);

        if (run.getResult().acceptedCount != devices)
            state.SkipWithError ("not every loudspeaker was accepted");
    }

    setPerAttempt (state, devices * attemptsPerDevice);
}
BENCHMARK (BM_AcceptanceLoopSimulatedNetwork)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
