// A full 5,400-report microphone capture into the WAV file, against writing the same number of
// bytes with a plain write that is made as safe as the capture's save: temporary file, one sync,
// rename, folder sync. The goal (capture within 2x the plain write) is measured on the link alone,
// with the stream queued outside the timing; the road through the simulator, which builds the
// stream report by report, is timed for reference.

#include "network/kvnKNetEngine.h"
#include "sim/ScriptedTransport.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
    t.startRequest (0x02, KNetProtocol::Opcode::signalState);
    t.putByte (KNetProtocol::measurementSignalMode);
    t.finishRequest();
    t.expectCaptureStream();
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

/** The reference: the same number of bytes in one write, saved as safely as the capture saves. */
void BM_PlainFileWriteOfSameBytes (benchmark::State& state)
{
    std::vector<char> bytes (static_cast<size_t> (wavBytes), 1);
    const auto file = benchFile ("orv-bench-plain.wav");
    const auto path = file.getFullPathName();
    const auto temporary = path + ".tmp";
    const auto folder = file.getParentDirectory().getFullPathName();

    for (auto _ : state)
    {
        const int out = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (out < 0)
            continue;

        benchmark::DoNotOptimize (::write (out, bytes.data(), bytes.size()));
        ::fsync (out);
        ::close (out);
        std::rename (temporary.toRawUTF8(), path.toRawUTF8());

        const int directory = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY);
        ::fsync (directory);
        ::close (directory);
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * wavBytes);
    juce::File (path).deleteFile();
}
} // namespace

BENCHMARK (BM_CaptureThroughSimulator)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CaptureLinkOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlainFileWriteOfSameBytes)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
