#pragma once

#include <juce_core/juce_core.h>

/** Outside bytes (a reply, a file) as text, whatever they hold. */
namespace TextDecoding
{
/** True when the bytes are well-formed UTF-8 as the standard defines it: no overlong form, no
    surrogate, nothing above U+10FFFF, no sequence cut short. JUCE's own check lets overlong forms
    through, and one that stands for zero (C0 80, E0 80 80) ends a juce::String's characters before
    its bytes, so that copying a part of it reads past the end. */
bool isUtf8 (const char* bytes, size_t numBytes);

/** The bytes up to the first zero byte: as UTF-8 when they are UTF-8 (isUtf8), else one character per
    byte (Latin-1). Never reads past the given size. */
juce::String fromBytes (const void* data, size_t numBytes);

inline juce::String fromBytes (const juce::MemoryBlock& block)
{
    return fromBytes (block.getData(), block.getSize());
}
} // namespace TextDecoding
