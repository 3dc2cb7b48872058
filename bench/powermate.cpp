// The PowerMate reader: how long one pass holds the read lock with 0, 10 and 100 queued turns (its
// reads never wait), and how long getState takes (goal: under 1 ms).

#include "control/knob/PowerMateInput.h"
#include "sim/SimPowerMate.h"

#include <benchmark/benchmark.h>

namespace
{
struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void BM_KnobPass (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto knob = std::make_shared<sim::SimPowerMate>();
    PowerMateInput reader (knob, false);
    reader.poll();
    const int turns = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        knob->queueTurn (turns);
        state.ResumeTiming();
        reader.poll();
    }

    juce::Logger::setCurrentLogger (nullptr);
}

void BM_KnobGetState (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto knob = std::make_shared<sim::SimPowerMate>();
    PowerMateInput reader (knob, false);
    reader.poll();
    float rotation = 0.0f;
    bool pressed = false, longPress = false;

    for (auto _ : state)
        benchmark::DoNotOptimize (reader.getState (rotation, pressed, longPress));

    state.counters["goalUs"] = 1000;
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_KnobPass)->Arg (0)->Arg (10)->Arg (100)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_KnobGetState)->Unit (benchmark::kNanosecond);
BENCHMARK_MAIN();
