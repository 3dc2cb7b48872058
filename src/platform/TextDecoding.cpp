/*
 * Turns bytes into a string in one of two ways. The text is cut at its first zero byte and checked
 * as strict UTF-8; when the check fails, each byte becomes one character instead. The check looks
 * up how many bytes must follow a lead byte and the range of the first of them, then tests the
 * others by their top two bits. Null data, and a text that is empty or longer than an int can
 * count, give an empty string.
 */
#include "platform/TextDecoding.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
/** The continuation bytes a lead byte calls for, and the range its first one must lie in (which
    is what shuts out overlong forms, surrogates and code points above U+10FFFF); 0 continuations
    for a byte that cannot lead. */
struct Lead
{
    int continuations;
    uint8_t firstLow, firstHigh;
};

Lead leadOf (uint8_t byte)
{
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so they fall
    // through to the zero result at the end.
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1, 0x80, 0xBF};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    // Tested before the range E1 to EF, which contains it: ED A0 80 would be the surrogate U+D800,
    // so the second byte must stop at 9F.
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2, 0x80, 0xBF};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3, 0x80, 0xBF};
    return {0, 0, 0};
}
} // namespace

bool TextDecoding::isUtf8 (const char* bytes, size_t numBytes)
{
    const auto* p = reinterpret_cast<const uint8_t*> (bytes);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto byte = p[i++];

        if (byte < 0x80)
            continue;

        const auto lead = leadOf (byte);

        // i is already past the lead byte, so numBytes - i is what remains. Testing it first keeps
        // the reads below inside the buffer: E2 82 at the end needs two more bytes, has one, and
        // fails.
        if (lead.continuations == 0 || numBytes - i < static_cast<size_t> (lead.continuations))
            return false;

        if (p[i] < lead.firstLow || p[i] > lead.firstHigh)
            return false;

        for (int k = 1; k < lead.continuations; ++k)
            if ((p[i + static_cast<size_t> (k)] & 0xC0) != 0x80)
                return false;

        i += static_cast<size_t> (lead.continuations);
    }

    return true;
}

juce::String TextDecoding::fromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    // Cutting comes before the size test, so a huge block with an early zero is still decoded.
    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - bytes);

    if (numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return {};

    const auto size = static_cast<int> (numBytes);

    if (isUtf8 (bytes, numBytes))
        return juce::String::fromUTF8 (bytes, size);

    // Latin-1 values equal the first 256 code points, so the byte E9 becomes U+00E9.
    juce::Array<juce::juce_wchar> characters;
    characters.ensureStorageAllocated (size + 1);

    for (int i = 0; i < size; ++i)
        characters.add (static_cast<juce::juce_wchar> (static_cast<uint8_t> (bytes[i])));

    // The UTF-32 pointer carries no length, so the string is read up to this zero.
    characters.add (0);
    return juce::String (juce::CharPointer_UTF32 (
        reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (characters.getRawDataPointer())));
}
