/*
 * Writes a zip archive of uncompressed entries into an output stream that must allow seeking back.
 * Each addFile puts a local header and the file's bytes into the stream and remembers the entry;
 * finish then writes the central directory from those entries, so it is called once, after the
 * last file. Both share one block buffer and one error text: after a failure, later calls return
 * false without writing.
 */
#include "setup/StoredZipWriter.h"

#include "platform/BoundedFileRead.h"

#include <zlib.h>

namespace
{
constexpr int blockBytes = 1 << 20;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;
constexpr juce::uint32 endSignature = 0x06054b50;
// The CRC follows the signature (4 bytes) and five 2-byte fields, version, flags, method, time and
// date: 4 + 5 * 2 = 14.
constexpr juce::int64 crcOffsetInHeader = 14;
constexpr int versionNeeded = 10;
constexpr int versionMadeBy = 20;
constexpr int utf8NamesFlag = 1 << 11;

int nameBytes (const juce::String& path)
{
    // The header needs the length in UTF-8 bytes, not characters: "é" counts as 2. The terminating
    // zero, which sizeInBytes includes, is taken off.
    return static_cast<int> (path.toUTF8().sizeInBytes() - 1);
}
} // namespace

// Offsets in the archive count from the stream's position at this moment, so the archive may
// follow other data in the stream.
StoredZipWriter::StoredZipWriter (juce::OutputStream& target)
    : out (target), start (target.getPosition()), buffer (static_cast<size_t> (blockBytes))
{
}

juce::uint16 StoredZipWriter::dosTime (juce::Time time)
{
    // Seconds are kept in steps of two to fit 5 bits: 13:45:31 gives 15 | 45 << 5 | 13 << 11 =
    // 28079.
    return static_cast<juce::uint16> ((time.getSeconds() / 2) | (time.getMinutes() << 5) | (time.getHours() << 11));
}

juce::uint16 StoredZipWriter::dosDate (juce::Time time)
{
    // The year has 7 bits counted from 1980, so years outside 1980 to 2107 are clamped. JUCE
    // months start at 0, DOS months at 1.
    const int year = juce::jlimit (0, 127, time.getYear() - 1980);
    return static_cast<juce::uint16> (time.getDayOfMonth() | ((time.getMonth() + 1) << 5) | (year << 9));
}

bool StoredZipWriter::fail (const juce::String& reason)
{
    // The first reason is kept, since later failures may only follow from it. The result is false
    // so that callers can return it directly.
    if (error.isEmpty())
        error = reason;

    return false;
}

// Local and central headers share this run of fields in the same order, so both are written here.
// The size appears twice because stored data is as long packed as unpacked.
void StoredZipWriter::writeFixedFields (const Entry& entry)
{
    out.writeShort (versionNeeded);
    out.writeShort (static_cast<short> (utf8NamesFlag));
    out.writeShort (0); // stored
    out.writeShort (static_cast<short> (entry.time));
    out.writeShort (static_cast<short> (entry.date));
    out.writeInt (static_cast<int> (entry.crc));
    out.writeInt (static_cast<int> (entry.size));
    out.writeInt (static_cast<int> (entry.size));
    out.writeShort (static_cast<short> (nameBytes (entry.path)));
    out.writeShort (0); // no extra field
}

bool StoredZipWriter::copyData (juce::InputStream& in, juce::int64 expected, Entry& entry)
{
    juce::int64 copied = 0;
    uLong crc = crc32 (0L, nullptr, 0);

    while (copied < expected)
    {
        // The last block is cut to what remains, so a file that grows meanwhile still yields
        // exactly the size already in its header. One that shrinks ends in the failure below.
        const int wanted = static_cast<int> (juce::jmin<juce::int64> (blockBytes, expected - copied));
        const int got = in.read (buffer.get(), wanted);

        if (got <= 0)
            return fail ("the file ended after " + juce::String (copied) + " of " + juce::String (expected) + " bytes");

        crc = crc32 (crc, reinterpret_cast<const Bytef*> (buffer.get()), static_cast<uInt> (got));

        if (!out.write (buffer.get(), static_cast<size_t> (got)))
            return fail ("a write failed");

        copied += got;
    }

    entry.crc = static_cast<juce::uint32> (crc);
    return true;
}

void StoredZipWriter::writeLocalHeader (const Entry& entry)
{
    out.writeInt (static_cast<int> (localHeaderSignature));
    writeFixedFields (entry);
    out << entry.path;
}

bool StoredZipWriter::addReadFile (juce::InputStream& in, int size, Entry& entry)
{
    int got = 0;

    while (got < size)
    {
        // A read may deliver less than asked, so the loop continues behind the bytes already
        // there. The caller ensures that size fits the buffer.
        const int read = in.read (buffer.get() + got, size - got);

        if (read <= 0)
            return fail ("the file ended after " + juce::String (got) + " of " + juce::String (size) + " bytes");

        got += read;
    }

    entry.crc = static_cast<juce::uint32> (
        crc32 (crc32 (0L, nullptr, 0), reinterpret_cast<const Bytef*> (buffer.get()), static_cast<uInt> (size)));
    writeLocalHeader (entry);

    if (!out.write (buffer.get(), static_cast<size_t> (size)))
        return fail ("a write failed");

    entries.push_back (entry);
    return true;
}

bool StoredZipWriter::addFile (const juce::File& file, const juce::String& storedPath)
{
    if (error.isNotEmpty())
        return false;

    BoundedFileRead::Outcome opened{};
    const auto stream = BoundedFileRead::openFile (file, maxBytes, opened);

    if (opened == BoundedFileRead::Outcome::tooLarge)
        return fail ("the archive would pass the limits of a zip file at " + file.getFullPathName());

    if (stream == nullptr)
        return fail ("cannot read " + file.getFullPathName());

    auto& in = *stream;
    const auto size = in.getTotalLength();
    const auto offset = out.getPosition() - start;

    // Size is tested alone before it is added to the offset. Header bytes are not in this sum;
    // finish checks the archive's length with them included.
    if (static_cast<int> (entries.size()) >= maxEntries || size > maxBytes || offset + size > maxBytes)
        return fail ("the archive would pass the limits of a zip file at " + file.getFullPathName());

    Entry entry;
    entry.path = storedPath;
    const auto modified = file.getLastModificationTime();
    entry.time = dosTime (modified);
    entry.date = dosDate (modified);
    entry.size = static_cast<juce::uint32> (size);
    entry.headerOffset = static_cast<juce::uint32> (offset);

    // A file that fits the buffer is read before its header, which then goes out whole; a
    // larger one is copied in blocks and its CRC written back into its header afterwards.
    if (size <= blockBytes)
        return addReadFile (in, static_cast<int> (size), entry);

    // The CRC in this header is not final yet; it only holds the place until the data has been
    // read.
    writeLocalHeader (entry);

    if (!copyData (in, size, entry))
        return false;

    // The CRC is known only now: it is written into the local header, then the archive goes on.
    const auto end = out.getPosition();

    // For an entry at offset 200 the CRC goes to 214 past the start. Without the return to the
    // end, the next entry would overwrite this one's data.
    if (!out.setPosition (start + offset + crcOffsetInHeader) || !out.writeInt (static_cast<int> (entry.crc)) ||
        !out.setPosition (end))
        return fail ("the archive cannot be written back into");

    // Entries are recorded only once complete, so the directory never lists a partly copied file.
    entries.push_back (entry);
    return true;
}

bool StoredZipWriter::finish()
{
    if (error.isNotEmpty())
        return false;

    const auto directoryStart = out.getPosition() - start;

    for (const auto& entry : entries)
    {
        out.writeInt (static_cast<int> (centralHeaderSignature));
        out.writeShort (versionMadeBy);
        writeFixedFields (entry);
        out.writeShort (0); // comment length
        out.writeShort (0); // disk
        out.writeShort (0); // internal attributes
        out.writeInt (0);   // external attributes
        // Readers find the entry's data through this offset of its local header.
        out.writeInt (static_cast<int> (entry.headerOffset));
        out << entry.path;
    }

    const auto directoryEnd = out.getPosition() - start;

    if (directoryEnd > maxBytes)
        return fail ("the archive's directory passes the limits of a zip file");

    out.writeInt (static_cast<int> (endSignature));
    out.writeShort (0);
    out.writeShort (0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-part archive.
    out.writeShort (static_cast<short> (entries.size()));
    out.writeShort (static_cast<short> (entries.size()));
    out.writeInt (static_cast<int> (directoryEnd - directoryStart));
    out.writeInt (static_cast<int> (directoryStart));
    out.writeShort (0);
    out.flush();
    return true;
}
