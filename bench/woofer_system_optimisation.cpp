// The woofer-system optimisation window's progress tick.
//   build/bench_woofer_system_optimisation --benchmark_format=json
// readLocalProgressFile: "lowopt_progress.txt" read and parsed in a calibration folder, then the
//   status line and the bar set from it as the progress window keeps them (the text under its
//   lock, the bar a plain number), as each tick of the optimisation does while the optimiser runs
//   (goal: under 1 ms a tick). The file is rewritten between the ticks with the next step, as
//   the optimiser does.

#include "calibration/WooferSystemProgressFile.h"

#include <benchmark/benchmark.h>

namespace
{
/** What a tick changes of the progress window: its status text, taken under its lock, and its
    bar's value. */
struct ProgressState
{
    void setStatusMessage (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        status = text;
    }

    juce::CriticalSection lock;
    juce::String status;
    double progress = 0.0;
};

void readLocalProgressFile (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("orv-bench-progress");
    folder.createDirectory();
    const auto file = folder.getChildFile (WooferSystemProgressFile::fileName);
    ProgressState window;
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto current = step++ % 8;
        file.replaceWithText (R"({"CurrentStep": )" + juce::String (current) +
                              R"(, "TotalSteps": 8, "StepString": "Optimizing 5000000001", "StepPercent": )" +
                              juce::String (current * 100 / 8) + "}");
        state.ResumeTiming();

        const auto readout = WooferSystemProgressFile::read (folder);
        window.setStatusMessage (readout.status);
        if (readout.progress.has_value())
            window.progress = *readout.progress;
    }

    benchmark::DoNotOptimize (window.progress);
    folder.deleteRecursively();
    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (readLocalProgressFile)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
