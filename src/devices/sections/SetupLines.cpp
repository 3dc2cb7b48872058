/*
 * Holds the out-of-line parts of a growing byte buffer. The inline append() calls grow() only when
 * a piece exceeds the free room, then copies it behind the bytes in use. Growing moves the bytes,
 * so a view taken earlier no longer holds.
 */
#include "devices/sections/SetupLines.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t smallestCapacity = 4096;
} // namespace

SetupLines::SetupLines (size_t expectedBytes)
{
    if (expectedBytes > 0)
        grow (expectedBytes);
}

void SetupLines::blankLineBreaks (size_t start)
{
    if (start >= used)
        return;

    // A value seldom holds a line break: two quick searches tell.
    auto* from = data.get() + start;
    const auto count = used - start;

    if (std::memchr (from, '\r', count) == nullptr && std::memchr (from, '\n', count) == nullptr)
        return;

    std::replace_if (
        from, from + count, [] (char c) { return c == '\r' || c == '\n'; }, ' ');
}

bool SetupLines::write (const void* bytes, size_t numBytes)
{
    append (std::string_view (static_cast<const char*> (bytes), numBytes));
    return true;
}

void SetupLines::copyLargeBytes (char* to, const char* from, size_t count)
{
    std::memcpy (to, from, count);
}

void SetupLines::grow (size_t more)
{
    // Doubling keeps many small appends cheap, and a large piece overrides it: with 4096 of 4096
    // bytes used, 10000 more give 14096.
    const auto newCapacity = std::max ({smallestCapacity, used + more, 2 * capacity});
    std::unique_ptr<char[]> bigger (new char[newCapacity]); // not cleared: every byte is written before it is read

    if (used > 0)
        std::memcpy (bigger.get(), data.get(), used);

    data = std::move (bigger);
    capacity = newCapacity;
}
