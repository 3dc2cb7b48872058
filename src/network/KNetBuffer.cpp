/*
 * Bounds-checked writes and reads share one cursor, position, so it must be set back before
 * getByte() can return bytes just put.
 */
#include "network/KNetBuffer.h"

#include <algorithm>

// The minimum of one byte keeps end() - 1 in clear() valid.
KNetBuffer::KNetBuffer (int capacityInBytes)
    : capacity (std::max (capacityInBytes, 1)), data (static_cast<size_t> (capacity), 0)
{
}

void KNetBuffer::clear()
{
    std::fill (data.begin(), data.end() - 1, uint8_t{0});
    length = 0;
    status = 0;
    position = 0;
    overflowed = false;
}

void KNetBuffer::reset()
{
    length = 0;
    status = 0;
    position = 0;
    overflowed = false;
}

void KNetBuffer::putByte (uint8_t byte)
{
    if (position >= 0 && position < capacity)
        data[static_cast<size_t> (position)] = byte;
    else
        overflowed = true;

    // Advances for dropped bytes too: six puts into capacity 4 leave 6.
    ++position;
}

uint8_t KNetBuffer::getByte()
{
    const auto byte = at (position);
    ++position;
    return byte;
}

uint8_t KNetBuffer::at (int offset) const
{
    return (offset >= 0 && offset < capacity) ? data[static_cast<size_t> (offset)] : uint8_t{0};
}

bool KNetBuffer::append (const uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        putByte (bytes[i]);

    // Also false after an earlier overflow, until clear() or reset().
    return !overflowed;
}
