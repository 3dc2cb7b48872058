// The support request's upload of a 15 MiB room picture to the cloud stand-in on loopback through
// the program's HTTP client: the most heap the sending thread holds at once, against the picture's
// size (counter "peakRatio", goal: at most 2). The stand-in runs on threads of its own, which are
// not counted.
#include "cloud/CurlHttpClient.h"
#include "cloud/SupportRequest.h"
#include "sim/cloud/CloudServer.h"

#include <benchmark/benchmark.h>

#include "common/AllocationCounter.h"
#include "common/BenchWorkspace.h"

namespace
{
constexpr size_t pictureBytes = static_cast<size_t> (SupportRequest::maxImageBytes);

void uploadLargestPicture (benchmark::State& state)
{
    BenchWorkspace space ("orv-bench-support-");
    sim::CloudServer server;

    if (!server.start())
    {
        state.SkipWithError ("the stand-in did not start");
        return;
    }

    const auto picture = space.folder.getChildFile ("room.jpg");
    picture.replaceWithData (std::string (pictureBytes, 'p').data(), pictureBytes);

    CurlHttpClient http;
    SupportRequest::Context context;
    context.http = &http;
    context.supportRoot = server.getUrls().supportRoot;
    context.userId = "17";
    context.loginId = "L-100";
    int64_t peak = 0;

    for (auto _ : state)
    {
        SupportRequest request (context, {SupportRequest::attachImage, "It hums.", picture.getFullPathName()});
        AllocationCounter::resetThreadPeak();

        if (request.UploadAttachment() != SupportRequest::uploaded)
            state.SkipWithError ("the picture was not taken");

        peak = std::max (peak, AllocationCounter::threadPeakBytes());
        server.clearRequestLog();
    }

    state.counters["peakRatio"] = static_cast<double> (peak) / static_cast<double> (pictureBytes);
    state.counters["goalRatio"] = 2.0;
}
} // namespace

BENCHMARK (uploadLargestPicture)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_MAIN();
