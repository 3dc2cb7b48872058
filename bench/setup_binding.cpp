// Reading a setup whose active group's models match none of its devices (the worst case of
// binding models to devices), at 2,000 and 20,000 of each. The binding is looked up by serial
// text; a comparison of every model with every device made the larger file take minutes. The
// counter "us_per_device" is the time per device and model pair (shown with an "s" for the
// inverted rate). Goal: the 20,000 x 20,000 file (3.8 MB) reads in well under a second.
#include "setup/SystemSetup.h"
#include "tests/support/LargeSetupText.h"

#include <benchmark/benchmark.h>

namespace
{
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void readMismatchedSetup (benchmark::State& state)
{
    QuietLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    const auto count = static_cast<int> (state.range (0));
    const auto text = LargeSetupText::mismatched (count, count);

    for (auto _ : state)
    {
        SystemSetup setup;
        juce::MemoryInputStream in (text.data(), text.size(), false);

        if (!setup.readFromStream (&in) || setup.getNumDevices() != count)
            state.SkipWithError ("the setup did not read");
    }

    state.counters["file_bytes"] = static_cast<double> (text.size());
    state.counters["us_per_device"] =
        benchmark::Counter (static_cast<double> (count) * 1.0e-6,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (readMismatchedSetup)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
