// Calibration result imports of the device models.
//   build/bench_model_imports --benchmark_format=json
// importRoomFitTwowayGen2: one device's RoomFit object with 16 filters (two shelves, fourteen
//   notches, the last seven boosting), already parsed, imported into a TwowayGen2; imports per
//   second and "allocations_per_import".
// importRoomFitSubwooferGen2: the same object into a SubwooferGen2 (notches by position).
// importTextTwowayGen2: an optimiser result text of 47 lines imported into a TwowayGen2.

#include "devices/models/SubwooferGen2.h"
#include "devices/models/TwowayGen2.h"
#include "devices/results/ResultJson.h"

#include <benchmark/benchmark.h>

#include "common/AllocationCounter.h"
#include "common/ResultTexts.h"

#include <algorithm>
#include <string>

namespace
{
juce::var roomFitObject()
{
    juce::var object;
    ResultJson::parse (ResultTexts::roomFitObjectText(), object);
    return object;
}

template <typename Import> void runImports (benchmark::State& state, Import&& import)
{
    uint64_t allocations = 0;

    for (auto _ : state)
    {
        const auto before = AllocationCounter::count();
        benchmark::DoNotOptimize (import());
        allocations += AllocationCounter::count() - before;
    }

    const auto iterations = static_cast<double> (state.iterations());
    state.counters["imports_per_second"] = benchmark::Counter (iterations, benchmark::Counter::kIsRate);
    state.counters["allocations_per_import"] = static_cast<double> (allocations) / std::max (1.0, iterations);
}

void importRoomFitTwowayGen2 (benchmark::State& state)
{
    const auto object = roomFitObject();
    TwowayGen2 model;
    runImports (state, [&] { return model.importRoomFitResult (object); });
}

void importRoomFitSubwooferGen2 (benchmark::State& state)
{
    const auto object = roomFitObject();
    SubwooferGen2 model;
    runImports (state, [&] { return model.importRoomFitResult (object); });
}

void importTextTwowayGen2 (benchmark::State& state)
{
    const auto text = ResultTexts::optimiserText();
    TwowayGen2 model;
    runImports (state,
                [&]
                {
                    juce::MemoryInputStream stream (text.data(), text.size(), false);
                    return model.importCalibrationText (stream);
                });
}
} // namespace

BENCHMARK (importRoomFitTwowayGen2)->Unit (benchmark::kMicrosecond);
BENCHMARK (importRoomFitSubwooferGen2)->Unit (benchmark::kMicrosecond);
BENCHMARK (importTextTwowayGen2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
