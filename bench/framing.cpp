// Framing (CRC, flag, stuffing) and unstuffing of KNet frames: time per frame and heap
// allocations per frame, which must be 0.

#include "common/AllocationCounter.h"
#include "network/KNetFrame.h"
#include "network/KNetTransaction.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr int maxPayload = KNetBuffer::defaultCapacity - 5; // the longest request that makes a frame

void buildRequest (KNetTransaction& t, int payloadBytes, uint8_t fill)
{
    t.startRequest (0x02, 0x10);

    for (int i = 0; i < payloadBytes; ++i)
        t.putByte (fill == 0 ? static_cast<uint8_t> (i * 37) : fill);

    t.finishRequest();
}

/** A request framed, its frame carried back as a reply and unstuffed, as one exchange does. */
void frameAndUnstuff (benchmark::State& state, int payloadBytes, uint8_t fill)
{
    KNetTransaction t;
    buildRequest (t, payloadBytes, fill);
    // A reply holds at most 256 stuffed bytes: the frame's first 255 bytes and the flag.
    uint8_t received[KNetBuffer::defaultCapacity]{};
    int receivedLength = 0;

    const auto before = AllocationCounter::count();

    for (auto _ : state)
    {
        t.frameRequest();
        receivedLength = std::min (t.frame.length, KNetBuffer::defaultCapacity);
        std::memcpy (received, t.frame.getData(), static_cast<size_t> (receivedLength));
        received[receivedLength - 1] = KNetFrame::flag;

        std::memcpy (t.reply.getData(), received, static_cast<size_t> (receivedLength));
        t.reply.length = receivedLength;
        KNetFrame::unescape (t.reply);
        benchmark::DoNotOptimize (t.reply.length);
    }

    const auto allocations = AllocationCounter::count() - before;
    state.counters["frame_bytes"] = t.frame.length;
    state.counters["allocations_per_frame"] =
        benchmark::Counter (static_cast<double> (allocations) / static_cast<double> (state.iterations()));
    state.SetItemsProcessed (state.iterations());
}

void BM_FrameTypicalRequest (benchmark::State& state)
{
    // A DSP parameter request of eight payload bytes (13 bytes framed), none of which needs stuffing.
    frameAndUnstuff (state, 8, 0);
}

void BM_FrameWorstCaseAll7E (benchmark::State& state)
{
    frameAndUnstuff (state, maxPayload, 0x7E); // every payload byte stuffed
}

void BM_FrameOnly (benchmark::State& state)
{
    KNetTransaction t;
    buildRequest (t, static_cast<int> (state.range (0)), 0x7E);
    const auto before = AllocationCounter::count();

    for (auto _ : state)
    {
        t.frameRequest();
        benchmark::DoNotOptimize (t.frame.length);
    }

    state.counters["allocations_per_frame"] = benchmark::Counter (
        static_cast<double> (AllocationCounter::count() - before) / static_cast<double> (state.iterations()));
}
} // namespace

BENCHMARK (BM_FrameTypicalRequest);
BENCHMARK (BM_FrameWorstCaseAll7E);
BENCHMARK (BM_FrameOnly)->Arg (0)->Arg (maxPayload);

BENCHMARK_MAIN();
