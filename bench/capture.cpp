// A full 5,400-report microphone capture through the simulated adapter into the WAV file,
// against writing the same number of bytes with a plain file write.

#include "network/kvnKNetEngine.h"
#include "sim/ScriptedTransport.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
constexpr int wavHeaderBytes = 44;
constexpr int sampleReports = sim::SimMicrophone::defaultSampleReports;
constexpr int droppedTailValues = 128;
constexpr int wavBytes = wavHeaderBytes + (kvnUSB::preambleLength + sampleReports * 64 - droppedTailValues) * 2;

juce::File benchFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

void sendCaptureRequest (kvnKNetEngine& engine)
{
    KNetTransaction t;
    t.startRequest (0x02, 0x05);
    t.putByte (0x05);
    t.finishRequest();
    engine.transact (t);
}

/** The whole road: the simulator builds the stream, the link reads it and writes the file. */
void BM_CaptureThroughSimulator (benchmark::State& state)
{
    auto network = std::make_shared<sim::SimNetwork>();
    network->addDevice (std::make_unique<sim::SimDevice> (0x0C0001, sim::SimDeviceIdentity{}, 2));
    sim::SimSleeper sleeper;
    kvnKNetEngine engine (network, sleeper, false);
    engine.getLink().connect();
    const auto file = benchFile ("orv-bench-capture.wav");
    engine.setCaptureFilePath (file.getFullPathName());

    for (auto _ : state)
        sendCaptureRequest (engine);

    state.counters["samples_stored"] = engine.getCapturedSampleCount();
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * wavBytes);
    file.deleteFile();
}

/** The link alone: the stream is queued before each round, outside the timing. */
void BM_CaptureLinkOnly (benchmark::State& state)
{
    auto transport = std::make_shared<sim::ScriptedTransport>();
    transport->keepRecords = false;
    sim::SimSleeper sleeper;
    kvnKNetEngine engine (transport, sleeper, false);
    engine.getLink().connect();
    const auto file = benchFile ("orv-bench-capture-link.wav");
    engine.setCaptureFilePath (file.getFullPathName());

    sim::SimMicrophone microphone;
    const auto stream = microphone.makeStream();

    for (auto _ : state)
    {
        state.PauseTiming();
        transport->queueReport ({0x85, 0x02, 0x09, 0x00, 0x00, 0x7E});

        for (const auto& report : stream)
            transport->queueReport (std::vector<uint8_t> (report.begin(), report.end()));

        state.ResumeTiming();
        sendCaptureRequest (engine);
    }

    state.counters["samples_stored"] = engine.getCapturedSampleCount();
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * wavBytes);
    file.deleteFile();
}

/** The reference: the same number of bytes written with one plain file write. */
void BM_PlainFileWriteOfSameBytes (benchmark::State& state)
{
    std::vector<char> bytes (static_cast<size_t> (wavBytes), 1);
    const auto path = benchFile ("orv-bench-plain.wav").getFullPathName();

    for (auto _ : state)
    {
        if (auto* out = std::fopen (path.toRawUTF8(), "wb"))
        {
            std::fwrite (bytes.data(), 1, bytes.size(), out);
            std::fclose (out);
        }
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * wavBytes);
    juce::File (path).deleteFile();
}
} // namespace

BENCHMARK (BM_CaptureThroughSimulator)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CaptureLinkOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlainFileWriteOfSameBytes)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
