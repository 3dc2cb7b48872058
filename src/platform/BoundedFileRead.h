#pragma once

#include <juce_core/juce_core.h>

/** Reading a whole outside file with a limit on its size. */
namespace BoundedFileRead
{
enum class Outcome
{
    ok,
    missing,  // nothing there, or no regular file there (a folder, a device, a FIFO, a socket)
    tooLarge, // more bytes than the limit
    unreadable
};

/** The file's bytes into data (emptied first) when it is a regular file (or a link to one) of at
    most maxBytes. Never waits: a FIFO or a device (/dev/zero, whose reading has no end) is refused
    as missing, without a byte read. */
Outcome readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);
} // namespace BoundedFileRead
