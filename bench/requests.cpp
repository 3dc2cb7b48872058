// Building and framing KNet requests: nanoseconds per request and heap allocations per request.
//   build/bench_requests --benchmark_format=json
// The counter "allocations_per_request" must read 0: building, CRC and stuffing allocate nothing.

#include "network/KNetRequests.h"

#include <benchmark/benchmark.h>

#include "common/BuildAndFrame.h"

namespace
{
void biquadRequest (benchmark::State& state)
{
    // A peaking section; the coefficients change a little per request so nothing is folded away.
    runBuildAndFrame (
        state,
        [] (KNetTransaction& t, int step)
        {
            const float c[5] = {1.0203f + static_cast<float> (step & 7) * 1e-4f, -1.9704f, 0.9538f, 1.9704f, -0.9741f};
            KNetRequests::setBiquadGen2 (t, 0x12, KNetRequests::DspSub::biquad, static_cast<uint8_t> (4 + (step & 15)),
                                         c, true);
        });
}

void signalStateRequest (benchmark::State& state)
{
    runBuildAndFrame (state,
                      [] (KNetTransaction& t, int step)
                      {
                          KNetRequests::setSignalStateGen2 (t, 0x12, false, false, 0, true, false, false, false, true,
                                                            true, 0, false, 0, 40 + (step & 63));
                      });
}

void notchGen1Request (benchmark::State& state)
{
    runBuildAndFrame (
        state, [] (KNetTransaction& t, int step)
        { KNetRequests::setNotchGen1 (t, 0x12, 1, 100.0f + static_cast<float> (step & 255), -6.0f, 2.0f, 48000); });
}
/** Control: one allocation per request, to show that the counter sees allocations at all. */
void controlWithOneAllocation (benchmark::State& state)
{
    runBuildAndFrame (state,
                      [] (KNetTransaction& t, int step)
                      {
                          auto* copy = new uint8_t[16];
                          copy[0] = static_cast<uint8_t> (step);
                          benchmark::DoNotOptimize (copy);
                          KNetRequests::requestInit (t, copy[0] & 0x7F);
                          delete[] copy;
                      });
}
} // namespace

BENCHMARK (biquadRequest);
BENCHMARK (signalStateRequest);
BENCHMARK (notchGen1Request);
BENCHMARK (controlWithOneAllocation);

BENCHMARK_MAIN();
