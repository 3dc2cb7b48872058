#pragma once

#include <cstdint>

/** Heap allocations made by this program so far: every benchmark program replaces malloc, calloc
    and realloc (JUCE's containers allocate with them) and the global operator new with ones that
    count. */
namespace AllocationCounter
{
uint64_t count();
}
