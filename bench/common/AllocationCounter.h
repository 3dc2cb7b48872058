#pragma once

#include <cstdint>

/** Heap allocations made by this program so far: every benchmark program replaces malloc, calloc,
    realloc and free (JUCE's containers allocate with them) and the global operator new with ones
    that count. */
namespace AllocationCounter
{
uint64_t count();

/** Starts measuring the heap this thread holds: its peak is taken from here. */
void resetThreadPeak();

/** The most heap bytes this thread held at once beyond what it held at resetThreadPeak. Blocks it
    frees that another thread allocated lower its count, so a loopback server on other threads of
    the same program is not counted in. */
int64_t threadPeakBytes();
} // namespace AllocationCounter
