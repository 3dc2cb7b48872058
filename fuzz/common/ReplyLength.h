#pragma once

#include "network/KNetBuffer.h"

#include <cstdint>

/** How a fuzz target tells a reply's length, chosen by a two-bit code: as received, `slack` bytes
    short, `slack` bytes long, or beyond the buffer. */
namespace ReplyLength
{
inline int claimed (int received, uint8_t code, int slack)
{
    switch (code & 3)
    {
    case 1:
        return received - slack;
    case 2:
        return received + slack;
    case 3:
        return KNetBuffer::defaultCapacity + received;
    default:
        return received;
    }
}
} // namespace ReplyLength
