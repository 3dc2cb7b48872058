#pragma once

#include <juce_core/juce_core.h>

/** Outside bytes (a reply, a file) as text, whatever they hold. */
namespace TextDecoding
{
/** The bytes up to the first zero byte: as UTF-8 when they are valid UTF-8, else one character per
    byte (Latin-1). Never reads past the given size. */
juce::String fromBytes (const void* data, size_t numBytes);

inline juce::String fromBytes (const juce::MemoryBlock& block)
{
    return fromBytes (block.getData(), block.getSize());
}
} // namespace TextDecoding
