#include "platform/TextDecoding.h"

#include <cstring>
#include <limits>

juce::String TextDecoding::fromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - bytes);

    if (numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return {};

    const auto size = static_cast<int> (numBytes);

    if (juce::CharPointer_UTF8::isValidString (bytes, size))
        return juce::String::fromUTF8 (bytes, size);

    juce::Array<juce::juce_wchar> characters;
    characters.ensureStorageAllocated (size + 1);

    for (int i = 0; i < size; ++i)
        characters.add (static_cast<juce::juce_wchar> (static_cast<uint8_t> (bytes[i])));

    characters.add (0);
    return juce::String (juce::CharPointer_UTF32 (
        reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (characters.getRawDataPointer())));
}
