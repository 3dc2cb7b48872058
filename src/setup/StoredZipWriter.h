#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Writes a zip archive of stored (uncompressed) entries in one pass over each file: a file of up
    to a megabyte is read whole, its CRC taken, and written after its complete header; a larger
    one is read once in large blocks, its CRC taken on the way, and its local header completed
    afterwards by seeking back. Archives of recordings and setups are mostly audio, which does not compress,
    so this is as fast as copying the files.

    The layout is the plain one every reader knows: version 1.0, UTF-8 names, no extra fields, the
    entries' times in the zip format's two-second steps. Without the 64-bit extension an archive
    holds at most 65 535 entries and 4 GiB; a file that would pass either limit is refused.

    The target stream must be able to seek back (a file stream). */
class StoredZipWriter
{
public:
    static constexpr int maxEntries = 0xFFFF;
    static constexpr juce::int64 maxBytes = 0xFFFFFFFFLL;

    explicit StoredZipWriter (juce::OutputStream& target);

    /** Adds the file's bytes as storedPath (forward slashes or backslashes, kept as given) with the
        file's modification time. False, with the reason in getError(), when the file cannot be
        read completely, a limit would be passed or a write fails; the archive is then unusable. */
    bool addFile (const juce::File& file, const juce::String& storedPath);

    /** Writes the central directory and the end record; false when a write fails. */
    bool finish();

    const juce::String& getError() const { return error; }

    /** The DOS time and date words of the zip format (two-second steps, years from 1980). */
    static juce::uint16 dosTime (juce::Time time);
    static juce::uint16 dosDate (juce::Time time);

private:
    struct Entry
    {
        juce::String path;
        juce::uint16 time = 0, date = 0;
        juce::uint32 crc = 0, size = 0, headerOffset = 0;
    };

    void writeFixedFields (const Entry& entry);
    void writeLocalHeader (const Entry& entry);
    bool addReadFile (juce::InputStream& in, int size, Entry& entry);
    bool copyData (juce::InputStream& in, juce::int64 expected, Entry& entry);
    bool fail (const juce::String& reason);

    juce::OutputStream& out;
    const juce::int64 start;
    std::vector<Entry> entries;
    juce::HeapBlock<char> buffer;
    juce::String error;
};
