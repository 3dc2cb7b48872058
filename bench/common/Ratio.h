#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

/** A goal stated as a ratio: the program's way of doing some work against a plain way of doing the
    same (a raw synced write, a plain copy). Both run in order in every iteration, so that the ratio
    is taken under the same conditions, disk and load included, in one run. The benchmark's time is
    the program's way (register it with UseManualTime()); the counters give the plain way's time in
    milliseconds, the ratio and the goal. */
namespace Ratio
{
template <typename ProgramWay, typename PlainWay>
void measure (benchmark::State& state, ProgramWay&& program, PlainWay&& plain, double goalRatio)
{
    using Clock = std::chrono::steady_clock;
    double programSeconds = 0.0, plainSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        program();
        const auto middle = Clock::now();
        plain();
        const auto end = Clock::now();

        const double programTime = std::chrono::duration<double> (middle - start).count();
        programSeconds += programTime;
        plainSeconds += std::chrono::duration<double> (end - middle).count();
        state.SetIterationTime (programTime);
    }

    const auto iterations = static_cast<double> (state.iterations());
    state.counters["plainMs"] = iterations > 0 ? 1000.0 * plainSeconds / iterations : 0.0;
    state.counters["ratio"] = plainSeconds > 0.0 ? programSeconds / plainSeconds : 0.0;
    state.counters["goalRatio"] = goalRatio;
}
} // namespace Ratio
