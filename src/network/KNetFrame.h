#pragma once

#include "network/KNetBuffer.h"

#include <cstdint>

/** The KNet frame codec: CRC-16 (poly 0x1021, init 0, xorout 0xFFFF, not reflected),
    the closing flag 0x7E and byte stuffing (0x7D and 0x7E from offset 2 on are sent as
    0x7D followed by the byte XOR 0x20). Address and opcode are never stuffed.
*/
namespace KNetFrame
{
constexpr uint8_t flag = 0x7E;
constexpr uint8_t escapeByte = 0x7D;
constexpr uint8_t escapeXor = 0x20;
constexpr int firstStuffedOffset = 2;

/** CRC-16 of `count` bytes, as carried high byte first after the payload. */
uint16_t crc16 (const uint8_t* bytes, int count);

/** With `length` counting the flag: writes the flag at length - 1 and the CRC of bytes
    0 .. length - 4 at length - 3 (high) and length - 2 (low). Returns false, changing nothing,
    when the length is below 5 or beyond the buffer. */
bool appendCrc (KNetBuffer& buffer);

/** Stuffs the bytes from offset 2 up to the flag, in place, and updates `length`.
    Returns false, changing nothing, when the stuffed frame would not fit the buffer. */
bool escape (KNetBuffer& buffer);

/** Reverses the stuffing from offset 2 on, in place, and updates `length`.
    A lone 0x7D at the very end is dropped. The position is left as it was. */
void unescape (KNetBuffer& buffer);

/** Copies the built request (address to last payload byte, `length` counting CRC and flag) into
    `frame` and frames it there with appendCrc and escape, leaving the request as it was built.
    Returns false, with `frame` empty, when the request is shorter than a frame or does not fit. */
bool frameInto (const KNetBuffer& request, KNetBuffer& frame);

/** Stuffs a request whose CRC and flag are already in place (appendCrc) into `frame`, in one pass
    that touches only the frame's bytes: the encoder of every exchange. False, with `frame` empty,
    when the request is shorter than a frame or its stuffed form does not fit. */
bool stuffInto (const KNetBuffer& request, KNetBuffer& frame);

/** Number of bytes the frame of `length` bytes grows by when stuffed. */
int countStuffedBytes (const KNetBuffer& buffer);
} // namespace KNetFrame
