#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading a file from outside the program (the setup's data folder, the user's folders, a file the
    user chose) with a limit on its size: the one way the program reads such a file. Only a regular
    file is read; the reading never waits on a FIFO or a device. A file the user or a folder can
    name is read off the message thread. */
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

/** As readFile, but a longer file is no fault: its first maxBytes are read, and the rest is not. */
Outcome readStart (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

/** The bytes of a file readFile reads, as a stream; nullptr for anything else. */
std::unique_ptr<juce::InputStream> readStream (const juce::File& file, size_t maxBytes);

/** A regular file of at most maxBytes (or a link to one) opened to be read as a stream, for a file
    too large to be held whole (an archive); nullptr, and the reason in outcome, for anything else.
    Opened as readFile opens: a FIFO or a device is refused without waiting. */
std::unique_ptr<juce::InputStream> openFile (const juce::File& file, juce::int64 maxBytes, Outcome& outcome);

/** The text of the first maxBytes of a file readStart reads; "" for anything else. */
juce::String readStartText (const juce::File& file, size_t maxBytes);

/** The text of a file readFile reads (TextDecoding: UTF-8, or one character per byte); "" for
    anything else. */
juce::String readText (const juce::File& file, size_t maxBytes);
} // namespace BoundedFileRead
