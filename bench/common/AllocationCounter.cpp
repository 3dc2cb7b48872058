/*
 * Stands in for the C allocation functions and the global operator new and delete, hands the work
 * to glibc and keeps tallies on the way: one count of calls for the whole process, and for each
 * thread the bytes it holds and their peak. The operators go through malloc and free, so they keep
 * no tally themselves. resetThreadPeak and threadPeakBytes must run on the measured thread, in
 * that order.
 */
#include "common/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C" void* __libc_malloc (std::size_t size);
extern "C" void* __libc_calloc (std::size_t count, std::size_t size);
extern "C" void* __libc_realloc (void* memory, std::size_t size);
extern "C" void __libc_free (void* memory);

namespace
{
std::atomic<uint64_t> allocations{0};
thread_local int64_t threadBytes = 0, threadPeak = 0, threadBase = 0;

void* counted (void* memory)
{
    if (memory != nullptr)
    {
        // The usable size, not the requested one: free gets only a pointer, and both sides must
        // use the same figure.
        threadBytes += static_cast<int64_t> (malloc_usable_size (memory));
        threadPeak = threadBytes > threadPeak ? threadBytes : threadPeak;
    }

    return memory;
}

void uncount (void* memory)
{
    if (memory != nullptr)
        threadBytes -= static_cast<int64_t> (malloc_usable_size (memory));
}

void* allocate (std::size_t size)
{
    // Counted by malloc below.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    return counted (__libc_malloc (size));
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    return counted (__libc_calloc (count, size));
}

extern "C" void* realloc (void* memory, std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    // Read before the call, since the old block may be gone afterwards.
    const auto before = memory != nullptr ? static_cast<int64_t> (malloc_usable_size (memory)) : 0;
    void* moved = __libc_realloc (memory, size);

    if (moved == nullptr && size != 0)
        return nullptr; // the old block stays, still counted

    // Growing from 24 to 40 usable bytes adds 16. With size 0 a null result means the block was
    // freed, so only the subtraction counts.
    threadBytes -= before;
    return counted (moved);
}

extern "C" void free (void* memory)
{
    // Must come first: the size cannot be read from a freed block.
    uncount (memory);
    __libc_free (memory);
}

uint64_t AllocationCounter::count()
{
    return allocations.load (std::memory_order_relaxed);
}

void AllocationCounter::resetThreadPeak()
{
    threadBase = threadPeak = threadBytes;
}

int64_t AllocationCounter::threadPeakBytes()
{
    // With 1000 bytes held at the reset and a high of 1500, this gives 500.
    return threadPeak - threadBase;
}

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
