#include "network/KNetFrame.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace KNetFrame
{
namespace
{
constexpr uint16_t polynomial = 0x1021;
constexpr uint16_t finalXor = 0xFFFF;
constexpr int minimumFrameLength = 5; // address, opcode, CRC high, CRC low, flag

constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table{};

    for (int i = 0; i < 256; ++i)
    {
        auto crc = static_cast<uint16_t> (i << 8);

        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ polynomial : crc << 1);

        table[static_cast<size_t> (i)] = crc;
    }

    return table;
}

constexpr auto crcTable = makeCrcTable();

bool needsEscape (uint8_t byte)
{
    return byte == flag || byte == escapeByte;
}
} // namespace

uint16_t crc16 (const uint8_t* bytes, int count)
{
    uint16_t crc = 0;

    for (int i = 0; i < count; ++i)
        crc = static_cast<uint16_t> ((crc << 8) ^ crcTable[static_cast<size_t> (((crc >> 8) ^ bytes[i]) & 0xFF)]);

    return static_cast<uint16_t> (crc ^ finalXor);
}

bool appendCrc (KNetBuffer& buffer)
{
    const int length = buffer.length;

    if (length < minimumFrameLength || length > buffer.capacity)
        return false;

    auto* data = buffer.getData();
    data[length - 1] = flag;
    const auto crc = crc16 (data, length - 3);
    data[length - 3] = static_cast<uint8_t> (crc >> 8);
    data[length - 2] = static_cast<uint8_t> (crc & 0xFF);
    return true;
}

int countStuffedBytes (const KNetBuffer& buffer)
{
    int count = 0;

    for (int p = firstStuffedOffset; p < buffer.length - 1; ++p)
        if (needsEscape (buffer.at (p)))
            ++count;

    return count;
}

bool escape (KNetBuffer& buffer)
{
    const int length = buffer.length;

    if (length < minimumFrameLength || length > buffer.capacity)
        return false;

    const int extra = countStuffedBytes (buffer);

    if (length + extra > buffer.capacity)
        return false;

    // Work from the end towards the front so that every byte moves exactly once.
    auto* data = buffer.getData();
    int write = length + extra - 1;
    data[write--] = data[length - 1]; // the flag

    for (int read = length - 2; read >= firstStuffedOffset; --read)
    {
        const auto byte = data[read];

        if (needsEscape (byte))
        {
            data[write--] = static_cast<uint8_t> (byte ^ escapeXor);
            data[write--] = escapeByte;
        }
        else
        {
            data[write--] = byte;
        }
    }

    buffer.length = length + extra;
    return true;
}

bool stuffInto (const KNetBuffer& request, KNetBuffer& frame)
{
    frame.reset();
    const int length = request.length;

    if (length < minimumFrameLength || length > request.capacity || length > frame.capacity)
        return false;

    // One pass, touching only the bytes of the frame: address and opcode as they are, the payload
    // and the CRC stuffed, then the flag.
    const auto* in = request.getData();
    auto* out = frame.getData();
    const int lastWritable = frame.capacity - 1; // room is kept for the flag
    int write = 0;
    out[write++] = in[0];
    out[write++] = in[1];

    for (int read = firstStuffedOffset; read < length - 1; ++read)
    {
        const auto byte = in[read];

        if (needsEscape (byte))
        {
            if (write + 2 > lastWritable)
                return false;

            out[write++] = escapeByte;
            out[write++] = static_cast<uint8_t> (byte ^ escapeXor);
        }
        else
        {
            if (write + 1 > lastWritable)
                return false;

            out[write++] = byte;
        }
    }

    out[write++] = flag;
    frame.length = write;
    return true;
}

bool frameInto (const KNetBuffer& request, KNetBuffer& frame)
{
    if (request.length < minimumFrameLength || request.length > request.capacity || request.length > frame.capacity)
    {
        frame.reset();
        return false;
    }

    // The CRC is written into a copy of the request's bytes, so the request stays as it was built.
    frame.reset();
    std::memcpy (frame.getData(), request.getData(), static_cast<size_t> (request.length));
    frame.length = request.length;

    if (appendCrc (frame) && escape (frame))
        return true;

    frame.reset();
    return false;
}

void unescape (KNetBuffer& buffer)
{
    const int length = std::min (buffer.length, buffer.capacity);

    if (length <= firstStuffedOffset)
        return;

    auto* data = buffer.getData();
    int write = firstStuffedOffset;

    for (int read = firstStuffedOffset; read < length; ++read)
    {
        auto byte = data[read];

        if (byte == escapeByte)
        {
            if (++read >= length)
                break; // a lone escape at the very end: nothing follows to restore

            byte = static_cast<uint8_t> (data[read] ^ escapeXor);
        }

        data[write++] = byte;
    }

    // Bytes beyond the reply's length are zero. The position stays where the link left it, at the
    // number of bytes received: readers set it before they read.
    std::memset (data + write, 0, static_cast<size_t> (length - write));
    buffer.length = write;
}
} // namespace KNetFrame
