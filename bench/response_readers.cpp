// The calibration response readers on full files: readTextResult on a 544-row ".tt" and
// readRoomFitReply on a 100-speaker "toorv.json" with a 544-point measured response each (the device asked for is
// the last). Each must stay well inside one 60 Hz frame (16.7 ms), as the progress window reads
// on every tick.
#include "calibration/FlatResponse.h"
#include "calibration/ResponseReaders.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int speakers = 100;

std::string textResult()
{
    std::string text = "1001.gtd\r\n";
    int i = 0;
    for (const auto frequency : FlatResponse::frequencies())
        text += std::to_string (frequency) + "\t" + std::to_string (-3.25 + (i++ % 13)) + "\t-1.5\t2.75\r\n";
    return text + "END\r\n";
}

std::string replyJson()
{
    std::string axis, gains;
    int i = 0;
    for (const auto frequency : FlatResponse::frequencies())
    {
        axis += (axis.empty() ? "" : ", ") + std::to_string (frequency);
        gains += (gains.empty() ? "" : ", ") + std::to_string (-6.125 + (i++ % 17) * 0.75);
    }

    std::string json = "{\"f\": [" + axis + "], \"speaker\": [";
    for (int s = 0; s < speakers; ++s)
        json += std::string (s > 0 ? ", " : "") + "{\"uid\": \"" + std::to_string (1000 + s) +
                "\", \"type\": \"mon\", \"delayrel\": 0.001, \"levelcorrdb\": 1.5, \"raw\": {\"Hmsmdb\": [" + gains +
                "]}, \"filter\": {\"sos\": []}}";
    return json + "]}";
}

void readTextResult (benchmark::State& state)
{
    const auto text = textResult();
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (text.data(), text.size(), false);
        auto rows = ResponseReaders::readTextResult (stream, [] (const juce::String&)
                                                     { return ResponseReaders::TextRowRules{}; });
        if (rows.size() != FlatResponse::numRows)
            state.SkipWithError ("wrong row count");
        benchmark::DoNotOptimize (rows);
    }
}

void readRoomFitReply (benchmark::State& state)
{
    const auto json = replyJson();
    const juce::String lastSerial (1000 + speakers - 1);
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (json.data(), json.size(), false);
        auto rows = ResponseReaders::readRoomFitReply (stream, lastSerial);
        if (rows.size() != FlatResponse::numRows)
            state.SkipWithError ("wrong row count");
        benchmark::DoNotOptimize (rows);
    }
    state.counters["file_bytes"] = static_cast<double> (json.size());
}
} // namespace

BENCHMARK (readTextResult)->Unit (benchmark::kMillisecond);
BENCHMARK (readRoomFitReply)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
