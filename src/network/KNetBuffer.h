#pragma once

#include <cstdint>
#include <vector>

/** One message buffer of a KNet exchange: the bytes of a request or of a reply.

    Requests are built from the address to the last payload byte; `length` also counts the
    two CRC bytes and the flag that the framing adds (payload + 5). Replies hold the bytes
    received, from the address to the flag, after unstuffing.

    The storage is allocated once, when the buffer is made. Nothing is ever written beyond
    `capacity`: a byte put past the end is dropped and the buffer remembers that it overflowed.
*/
class KNetBuffer
{
public:
    static constexpr int defaultCapacity = 256;

    explicit KNetBuffer (int capacityInBytes = defaultCapacity);

    KNetBuffer (const KNetBuffer&) = delete;
    KNetBuffer& operator= (const KNetBuffer&) = delete;

    /** Zeroes the first capacity - 1 bytes and sets length, status and position to 0. */
    void clear();

    /** Sets length, status and position to 0 without touching the bytes: for a buffer whose
        bytes beyond `length` nobody reads (the send buffer). */
    void reset();

    /** Stores a byte at `position` and advances it. Past the end the byte is dropped. */
    void putByte (uint8_t byte);

    /** Returns the byte at `position` and advances it; 0 past the end. */
    uint8_t getByte();

    /** The byte at an offset, 0 outside the buffer. Does not move the position. */
    uint8_t at (int offset) const;

    /** True when a byte was put past the end since the last clear. */
    bool hasOverflowed() const { return overflowed; }

    uint8_t* getData() { return data.data(); }
    const uint8_t* getData() const { return data.data(); }

    /** Appends bytes as putByte does; returns false when some did not fit. */
    bool append (const uint8_t* bytes, int count);

    const int capacity;
    int length = 0;
    int status = 0;
    int position = 0;

private:
    std::vector<uint8_t> data;
    bool overflowed = false;
};
