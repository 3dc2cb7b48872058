#include "platform/BoundedFileRead.h"

BoundedFileRead::Outcome BoundedFileRead::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    if (!file.existsAsFile())
        return Outcome::missing;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return Outcome::unreadable;

    // The size is read through the open stream, and one byte more than the limit is asked for, so a
    // file that grows while it is read is caught too.
    if (stream.getTotalLength() > static_cast<juce::int64> (maxBytes))
        return Outcome::tooLarge;

    const auto got = stream.readIntoMemoryBlock (data, static_cast<ssize_t> (maxBytes) + 1);

    if (got > maxBytes)
    {
        data.reset();
        return Outcome::tooLarge;
    }

    return Outcome::ok;
}
