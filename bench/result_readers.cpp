// Reading calibration results: one device's RoomFit object with 16 filters (already parsed,
// and parsed from its text), a full RoomFit2 woofer-system file (4 groups, 80 filters, 62
// entries placed) and an optimiser result text of 47 lines. Each reports results per second.
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "devices/results/RoomFit2Result.h"

#include <benchmark/benchmark.h>

#include "common/ResultTexts.h"

#include <string>

namespace
{
std::string roomFit2FileText()
{
    // Both ends are included, so filters (4, 21) gives 18 entries with "ndx" 4 to 21. Only "ndx"
    // differs between entries; the gain, Q and coefficients are the same throughout.
    const auto filters = [] (int first, int last)
    {
        std::string text;
        // The comma goes before every entry but the first, so the list has no trailing comma,
        // which JSON does not allow.
        for (int ndx = first; ndx <= last; ++ndx)
            text += (ndx > first ? ", " : "") + std::string (R"({"fx": 63.5, "db": -4.5, "q": 3.25, "ndx": )") +
                    std::to_string (ndx) +
                    R"(, "coeffs": [0.9987654321, -1.9876543210, 0.9876543210, )"
                    R"(1.9865432109, -0.9854321098]})";
        return text;
    };

    // The four ranges give 20 + 20 + 18 + 22 = 80 filters. Changing one changes the work timed and
    // the "file_bytes" counter.
    return R"({"targetuid": "A1B2C3", "cal_mode": "ws", "XO_to_main": 62.7, "RateFlatness": 81.5, )"
           R"("RateCorrelated": 77.25, "filtergroups": [)"
           R"({"name": "bs_trim", "filters": [)" +
           filters (0, 19) + R"(]}, {"name": "md_trim", "filters": [)" + filters (0, 19) +
           R"(]}, {"name": "room_trim", "filters": [)" + filters (4, 21) +
           R"(]}, {"name": "lowallpass_trim", "filters": [)" + filters (4, 25) + "]}]}";
}

// Call it after the timing loop, when state.iterations() is the full count; kIsRate then divides
// that count by the measured time.
void reportResults (benchmark::State& state)
{
    state.counters["results_per_second"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void readRoomFitObject (benchmark::State& state)
{
    // Parsed once before the loop, so only the walk over the finished object is timed.
    juce::var object;
    ResultJson::parse (ResultTexts::roomFitObjectText(), object);

    for (auto _ : state)
        benchmark::DoNotOptimize (RoomFitResult::read (object));

    reportResults (state);
}

void parseAndReadRoomFitObject (benchmark::State& state)
{
    const auto text = ResultTexts::roomFitObjectText();

    for (auto _ : state)
    {
        // A fresh var each pass puts building and freeing the parsed tree inside the measured
        // time.
        juce::var object;
        ResultJson::parse (text, object);
        benchmark::DoNotOptimize (RoomFitResult::read (object));
    }

    reportResults (state);
}

void readRoomFit2File (benchmark::State& state)
{
    const auto text = roomFit2FileText();

    for (auto _ : state)
    {
        // A stream keeps its read position, so each pass needs a new one. With false it refers to
        // the bytes of text without copying them, so text must outlive it.
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        benchmark::DoNotOptimize (RoomFit2Result::read (stream));
    }

    state.counters["file_bytes"] = static_cast<double> (text.size());
    reportResults (state);
}

void readOptimiserText (benchmark::State& state)
{
    const auto text = ResultTexts::optimiserText();

    for (auto _ : state)
    {
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        benchmark::DoNotOptimize (CalibrationTextResult::read (stream));
    }

    reportResults (state);
}
} // namespace

// The unit affects only the printed times; results_per_second stays per second.
BENCHMARK (readRoomFitObject)->Unit (benchmark::kMicrosecond);
BENCHMARK (parseAndReadRoomFitObject)->Unit (benchmark::kMicrosecond);
BENCHMARK (readRoomFit2File)->Unit (benchmark::kMicrosecond);
BENCHMARK (readOptimiserText)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
