// The cloud calibration's costs. Building "ToUpload.zip" from 72 recordings of 1.9 MB (stored
// entries) against a plain copy of the same files, in order in one run (counter "ratio", goal:
// within 1/0.5, that is at least 50 % of the copy's rate), with the growth of the peak resident
// memory while the archive is built (goal: at most twice the archive). One progress tick: a 4 KiB
// "toorv.json" fetched from the cloud stand-in on loopback into the calibration folder and parsed
// (goal: a median within 5 ms, against the 1000 ms period). And a cancel: from the flag set to the
// end of a request whose reply never comes (goal: within 100 ms).
#include "cloud/CloudCalibrationArchive.h"
#include "cloud/CloudCalibrationClients.h"
#include "cloud/CurlHttpClient.h"
#include "devices/results/ResultJson.h"
#include "sim/cloud/CloudServer.h"

#include <benchmark/benchmark.h>

#include "common/BenchWorkspace.h"
#include "common/Ratio.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int recordings = 72;
constexpr size_t recordingBytes = 1900u * 1024u;
constexpr size_t progressBytes = 4096;

struct Workspace : BenchWorkspace
{
    Workspace() : BenchWorkspace ("orv-bench-cloudcal-") {}
};

double peakResidentBytes()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_maxrss) * 1024.0;
}

void buildUploadArchive (benchmark::State& state)
{
    Workspace space;
    const auto calibration = space.folder.getChildFile ("Calibration");
    const auto copies = space.folder.getChildFile ("copies");
    calibration.createDirectory();
    juce::Random random (3);
    juce::MemoryBlock bytes (recordingBytes);

    for (int i = 0; i < recordings; ++i)
    {
        for (size_t b = 0; b < bytes.getSize(); ++b)
            bytes[b] = static_cast<char> (random.nextInt (256));
        bytes[0] = 'R';
        calibration.getChildFile (juce::String (1000 + i) + ".wav").replaceWithData (bytes.getData(), bytes.getSize());
    }

    const auto job = calibration.getChildFile ("roomopt.txt");
    job.replaceWithText ("1000.wav\tQ606A\t0001\t0001\t123456\t1000.gtd\t0\tQ606A_Name\t\r\n");
    const auto archive = calibration.getChildFile ("ToUpload.zip");
    const auto peakBefore = peakResidentBytes();
    bool ok = true;

    Ratio::measure (
        state,
        [&]
        {
            ok &= CloudCalibrationArchive::writeUpload (calibration, job, archive) ==
                  CloudCalibrationArchive::UploadOutcome::written;
        },
        [&]
        {
            copies.deleteRecursively();
            copies.createDirectory();

            for (const auto& file : CloudCalibrationArchive::uploadFiles (calibration, job))
                ok &= file.copyFileTo (copies.getChildFile (file.getFileName()));
        },
        1.0 / 0.5);

    if (!ok)
        state.SkipWithError ("an archive or a copy failed");

    state.counters["archive_bytes"] = static_cast<double> (archive.getSize());
    state.counters["peak_growth_bytes"] = peakResidentBytes() - peakBefore;
    state.counters["goal_peak_growth_bytes"] = 2.0 * static_cast<double> (archive.getSize());
}

void progressTick (benchmark::State& state)
{
    Workspace space;
    sim::CloudServer server;

    if (!server.start())
    {
        state.SkipWithError ("the stand-in did not start");
        return;
    }

    juce::String progress = R"({"status": {"description": "Calculating", "currentstate": "3"}, "f": [)";
    while (progress.length() < static_cast<int> (progressBytes) - 2)
        progress << "20.0, ";
    progress = progress.substring (0, static_cast<int> (progressBytes) - 4) + "1]}";
    server.calibration().scriptReply ("toorvJSON.php", progress.toStdString(), -1);

    CurlHttpClient http;
    CloudCalibrationContext context;
    context.http = &http;
    context.calibrationRoot = server.getUrls().roomCalibrationRoot;
    context.calibrationFolder = space.folder;
    CloudRoomFit2 client (context, nullptr);
    client.sessionId = "1";
    bool ok = true;

    for (auto _ : state)
    {
        client.DownloadProgressFile();
        juce::var parsed;
        juce::FileInputStream stream (client.progressFile);
        ok &= ResultJson::parse (stream, parsed).wasOk();
    }

    if (!ok)
        state.SkipWithError ("a progress file was not read");

    state.counters["goal_ms"] = 5.0;
    state.counters["progress_bytes"] = static_cast<double> (client.progressFile.getSize());
    server.stop();
}

/** A request to a host that never answers, under way, then its cancel flag set: the time from the
    flag to the request's return. */
void cancelLatency (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int minuteMs = 60000;
    sim::CloudServer server;

    if (!server.start())
    {
        state.SkipWithError ("the stand-in did not start");
        return;
    }

    server.injectFault (sim::CloudEndpoint::ping, sim::CloudFault::noAnswer, sim::CloudServer::everyTime);
    const auto address = server.getUrls().roomCalibrationRoot + "ping.php";
    CurlHttpClient http;
    bool cancelled = true;

    for (auto _ : state)
    {
        std::atomic<bool> cancel{false};
        const auto sent = server.getRequestLog().size();
        Clock::time_point ended;
        std::thread caller (
            [&]
            {
                cancelled &= http.get (address, {}, minuteMs, HttpOptions::cancelledBy (JobStop (cancel))).end ==
                             HttpEnd::cancelled;
                ended = Clock::now();
            });

        while (server.getRequestLog().size() == sent)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // well into the wait for the reply
        const auto flagged = Clock::now();
        cancel = true;
        caller.join();
        server.releaseHeld();
        state.SetIterationTime (std::chrono::duration<double> (ended - flagged).count());
    }

    if (!cancelled)
        state.SkipWithError ("a request did not end as cancelled");

    state.counters["goal_ms"] = 100.0;
    server.stop();
}
} // namespace

BENCHMARK (buildUploadArchive)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK (progressTick)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (cancelLatency)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (20);
BENCHMARK_MAIN();
