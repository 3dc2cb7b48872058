#pragma once

#include <cstdint>

/** Heap allocations made by this program so far: every benchmark program replaces the global
    operator new with one that counts. */
namespace AllocationCounter
{
uint64_t count();
}
