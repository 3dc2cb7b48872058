#include "firmware/FirmwareHexImage.h"

#include <algorithm>
#include <array>

namespace FirmwareHexImage
{
namespace
{
constexpr uint8_t evenBits = 0x55;
constexpr uint8_t oddBits = 0xAA;
constexpr uint8_t dataRecord = 0;
constexpr uint8_t endRecord = 1;
constexpr uint8_t endChecksum = 0xFF;
constexpr uint8_t carriageReturn = 13;
constexpr size_t recordHeaderChars = 8;

int nibble (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    return 0;
}

/** Reads the HEX text, never past its end. */
class Reader
{
public:
    Reader (const uint8_t* textToRead, size_t textLength) : text (textToRead), length (textLength) {}

    bool atEnd() const { return position >= length; }
    bool has (size_t characters) const { return length - position >= characters; }
    uint8_t next() { return text[position++]; }

    uint8_t byte()
    {
        const auto high = static_cast<char> (next());
        return hexPairToByte (high, static_cast<char> (next()));
    }

private:
    const uint8_t* text;
    size_t length;
    size_t position = 0;
};
} // namespace

const uint8_t* key()
{
    // Made by a small generator when first asked for, so the key never stands in the binary whole.
    static const auto bytes = []
    {
        std::array<uint8_t, keyLength> k{};
        uint32_t state = 0x4B564E31u;

        for (auto& b : k)
        {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t> (state >> 24);
        }

        return k;
    }();

    return bytes.data();
}

void unscrambleFirmwareImage (uint8_t* bytes, size_t count)
{
    const size_t half = count / 2;

    if (half == 0)
        return;

    std::vector<uint8_t> work (bytes, bytes + count);
    const auto* k = key();

    for (size_t i = 0; i < count; ++i)
        work[i] ^= k[i % keyLength];

    std::vector<uint8_t> deinterleaved (2 * half);

    for (size_t i = 0; i < half; ++i)
    {
        deinterleaved[i] = work[2 * i];
        deinterleaved[half + i] = work[2 * i + 1];
    }

    for (size_t j = 0; j < half; ++j)
    {
        const uint8_t mask = (j % 2 == 0) ? evenBits : oddBits;
        bytes[j] = static_cast<uint8_t> ((deinterleaved[2 * j] & mask) + (deinterleaved[2 * j + 1] & ~mask));
    }
}

std::vector<uint8_t> scrambleFirmwareImage (const uint8_t* text, size_t count)
{
    const size_t half = count;
    std::vector<uint8_t> deinterleaved (2 * half);

    // Each text byte j is split over A[2j] (its bits under the mask) and A[2j + 1] (the others);
    // the unused bits carry the neighbouring byte, so no byte of the scrambled form is constant.
    for (size_t j = 0; j < half; ++j)
    {
        const uint8_t mask = (j % 2 == 0) ? evenBits : oddBits;
        const uint8_t other = text[(j + 1) % count];
        deinterleaved[2 * j] = static_cast<uint8_t> ((text[j] & mask) | (other & ~mask));
        deinterleaved[2 * j + 1] = static_cast<uint8_t> ((text[j] & ~mask) | (other & mask));
    }

    std::vector<uint8_t> scrambled (2 * half);
    const auto* k = key();

    for (size_t i = 0; i < half; ++i)
    {
        scrambled[2 * i] = deinterleaved[i];
        scrambled[2 * i + 1] = deinterleaved[half + i];
    }

    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] ^= k[i % keyLength];

    return scrambled;
}

uint8_t hexPairToByte (char high, char low)
{
    return static_cast<uint8_t> ((nibble (high) << 4) | nibble (low));
}

uint8_t hexPairToByteSwapped (char low, char high)
{
    return hexPairToByte (high, low);
}

namespace
{
/** The records of the text, as readHex reads them; dataBytes counts the data bytes taken. */
Error readRecords (const uint8_t* text, size_t length, uint8_t* memory, size_t& dataBytes)
{
    Reader reader (text, length);

    while (!reader.atEnd())
    {
        if (reader.next() != ':')
            return noRecordStart;

        if (!reader.has (recordHeaderChars))
            return cutShort;

        const uint8_t count = reader.byte();
        const uint8_t addressHigh = reader.byte();
        const uint8_t addressLow = reader.byte();
        const uint8_t type = reader.byte();

        if (type != dataRecord && type != endRecord)
            return unsupportedType;

        if (type == endRecord)
        {
            if (!reader.has (2))
                return cutShort;

            return reader.byte() == endChecksum ? none : badChecksum;
        }

        const size_t address = (static_cast<size_t> (addressHigh) << 8) | addressLow;
        uint8_t sum = static_cast<uint8_t> (count + addressHigh + addressLow + type);

        if (!reader.has (2u * count))
            return cutShort;

        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t value = reader.byte();
            memory[(address + i) % memorySize] = value;
            sum = static_cast<uint8_t> (sum + value);
        }

        dataBytes += count;

        // A text may end right after the data or the checksum of its last record.
        if (reader.atEnd())
            return none;

        if (!reader.has (2))
            return cutShort;

        if (reader.byte() != static_cast<uint8_t> (-sum))
            return badChecksum;

        if (reader.atEnd())
            return none;

        if (reader.next() != carriageReturn)
            return noLineEnd;

        if (!reader.atEnd())
            reader.next(); // the line feed, not checked
    }

    return none;
}
} // namespace

Error readHex (const uint8_t* text, size_t length, uint8_t* memory)
{
    std::fill (memory, memory + memorySize, static_cast<uint8_t> (0xFF));
    size_t dataBytes = 0;
    const auto error = readRecords (text, length, memory, dataBytes);

    // An image without a data byte would erase the node's programs and write nothing back.
    return error == none && dataBytes == 0 ? noData : error;
}
} // namespace FirmwareHexImage
