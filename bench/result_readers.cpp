// Reading calibration results: one device's RoomFit object with 16 filters (already parsed,
// and parsed from its text), a full RoomFit2 woofer-system file (4 groups, 80 filters, 62
// entries placed) and an optimiser result text of 47 lines. Each reports results per second.
#include "devices/OptimiserResult.h"
#include "devices/ResultJson.h"
#include "devices/RoomFit2Result.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int roomFitFilters = 16;

juce::String roomFitObjectText()
{
    juce::String text = R"({"uid": "A1B2C3", "delayrel": 0.0042, "levelcorrdb": 2.5, "filter": {"sos": [)";

    for (int i = 0; i < roomFitFilters; ++i)
    {
        const char* type = i == 0 ? "LPS" : (i == 1 ? "HPS" : "NOTCH");
        text << (i > 0 ? ", " : "") << R"({"type": ")" << type << R"(", "fc": )" << 40.0 + 37.5 * i << R"(, "g": )"
             << -6.0 + 0.75 * i << R"(, "q": )" << 1.0 + 0.25 * i << "}";
    }

    return text + "]}}";
}

std::string roomFit2FileText()
{
    const auto filters = [] (int first, int last)
    {
        std::string text;
        for (int ndx = first; ndx <= last; ++ndx)
            text += (ndx > first ? ", " : "") + std::string (R"({"fx": 63.5, "db": -4.5, "q": 3.25, "ndx": )") +
                    std::to_string (ndx) +
                    R"(, "coeffs": [0.9987654321, -1.9876543210, 0.9876543210, )"
                    R"(1.9865432109, -0.9854321098]})";
        return text;
    };

    return R"({"targetuid": "A1B2C3", "cal_mode": "ws", "XO_to_main": 62.7, "RateFlatness": 81.5, )"
           R"("RateCorrelated": 77.25, "filtergroups": [)"
           R"({"name": "bs_trim", "filters": [)" +
           filters (0, 19) + R"(]}, {"name": "md_trim", "filters": [)" + filters (0, 19) +
           R"(]}, {"name": "room_trim", "filters": [)" + filters (4, 21) +
           R"(]}, {"name": "lowallpass_trim", "filters": [)" + filters (4, 25) + "]}]}";
}

std::string optimiserText()
{
    std::string text = "[Model] 8351B\r\n[Time_of_Flight_s] 0,0042\r\n[Level_dB] -2.5\r\n";

    for (int n = 1; n <= 12; ++n)
        text += "[Notch_" + std::to_string (n) + "_Frequency_Hz] 125.5\r\n[Notch_" + std::to_string (n) +
                "_Gain_dB] -3.25\r\n[Notch_" + std::to_string (n) + "_Q] 4.5\r\n";

    for (int n = 1; n <= 4; ++n)
        text += "[Shelf_" + std::to_string (n) + "_Frequency_Hz] 6000\r\n[Shelf_" + std::to_string (n) +
                "_Gain_dB] -1.5\r\n";

    return text;
}

void reportResults (benchmark::State& state)
{
    state.counters["results_per_second"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void readRoomFitObject (benchmark::State& state)
{
    juce::var object;
    ResultJson::parse (roomFitObjectText(), object);

    for (auto _ : state)
        benchmark::DoNotOptimize (RoomFitResult::read (object));

    reportResults (state);
}

void parseAndReadRoomFitObject (benchmark::State& state)
{
    const auto text = roomFitObjectText();

    for (auto _ : state)
    {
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
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        benchmark::DoNotOptimize (RoomFit2Result::read (stream));
    }

    state.counters["file_bytes"] = static_cast<double> (text.size());
    reportResults (state);
}

void readOptimiserText (benchmark::State& state)
{
    const auto text = optimiserText();

    for (auto _ : state)
    {
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        benchmark::DoNotOptimize (CalibrationTextResult::read (stream));
    }

    reportResults (state);
}
} // namespace

BENCHMARK (readRoomFitObject)->Unit (benchmark::kMicrosecond);
BENCHMARK (parseAndReadRoomFitObject)->Unit (benchmark::kMicrosecond);
BENCHMARK (readRoomFit2File)->Unit (benchmark::kMicrosecond);
BENCHMARK (readOptimiserText)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
