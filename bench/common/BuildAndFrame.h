#pragma once

#include "network/KNetFrame.h"
#include "network/KNetTransaction.h"

#include <benchmark/benchmark.h>

#include "common/AllocationCounter.h"

/** Runs `build (transaction, step)` and frames the request once per iteration, and reports the
    heap allocations per request ("allocations_per_request") and the frame's length. */
template <typename Build> void runBuildAndFrame (benchmark::State& state, Build&& build)
{
    KNetTransaction t;
    int step = 0;
    const auto before = AllocationCounter::count();

    for (auto _ : state)
    {
        build (t, step++);
        KNetFrame::frameInto (t.request, t.frame);
        benchmark::DoNotOptimize (t.frame.getData());
        benchmark::ClobberMemory();
    }

    const auto allocations = AllocationCounter::count() - before;
    state.counters["allocations_per_request"] =
        benchmark::Counter (static_cast<double> (allocations) / static_cast<double> (state.iterations()));
    state.counters["frame_bytes"] = t.frame.length;
    state.SetItemsProcessed (state.iterations());
}
