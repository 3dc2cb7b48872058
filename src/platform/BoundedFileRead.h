#pragma once

#include <juce_core/juce_core.h>

/** Reading a whole outside file with a limit on its size. */
namespace BoundedFileRead
{
enum class Outcome
{
    ok,
    missing,  // nothing there, or a folder
    tooLarge, // more bytes than the limit
    unreadable
};

/** The file's bytes into data (emptied first) when it is a file of at most maxBytes. */
Outcome readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);
} // namespace BoundedFileRead
