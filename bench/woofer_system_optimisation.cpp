// The woofer-system optimisation window's progress tick.
//   build/bench_woofer_system_optimisation --benchmark_format=json
// readLocalProgressFile: "lowopt_progress.txt" read and parsed in a calibration folder, then the
//   status line and the bar of a progress window set from it, as each tick of the optimisation
//   does while the optimiser runs (goal: under 1 ms a tick). The file is rewritten between the
//   ticks with the next step, as the optimiser does.

#include "calibration/WooferSystemProgressFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
/** A progress window that is never shown: what a tick changes of it. */
class IdleProgressWindow final : public juce::ThreadWithProgressWindow
{
public:
    IdleProgressWindow() : juce::ThreadWithProgressWindow ("Optimizing", true, true, 1000) {}
    void run() override {}
};

void readLocalProgressFile (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("orv-bench-progress");
    folder.createDirectory();
    const auto file = folder.getChildFile (WooferSystemProgressFile::fileName);
    IdleProgressWindow window;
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
            window.setProgress (*readout.progress);
    }

    folder.deleteRecursively();
    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (readLocalProgressFile)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
