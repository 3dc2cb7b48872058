// The one-pass writer of stored zip archives: what it writes is read back by JUCE's reader with
// the same names, bytes and times, the CRCs in both headers match the contents, and a file it
// cannot read completely fails the archive instead of leaving a short entry.

#include "setup/StoredZipWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace
{
struct Source
{
    juce::String path;
    std::string bytes;
};

class StoredZipWriterTest : public ::testing::Test
{
protected:
    juce::File write (const std::vector<Source>& sources, juce::Time time)
    {
        const auto archive = temp.child ("out.zip");
        archive.deleteFile(); // a file stream appends to a file that is there
        juce::FileOutputStream out (archive);
        StoredZipWriter zip (out);

        for (size_t i = 0; i < sources.size(); ++i)
        {
            const auto file = temp.child ("in/" + juce::String (static_cast<int> (i)));
            file.getParentDirectory().createDirectory();
            // (JUCE removes a file replaced with no bytes.)
            EXPECT_TRUE (sources[i].bytes.empty()
                             ? file.create().wasOk()
                             : file.replaceWithData (sources[i].bytes.data(), sources[i].bytes.size()));
            file.setLastModificationTime (time);
            EXPECT_TRUE (zip.addFile (file, sources[i].path)) << zip.getError();
        }

        EXPECT_TRUE (zip.finish());
        return archive;
    }

    static juce::uint32 readUint32 (const juce::MemoryBlock& block, size_t offset)
    {
        const auto* bytes = static_cast<const juce::uint8*> (block.getData()) + offset;
        return juce::ByteOrder::littleEndianInt (bytes);
    }

    TempFolder temp;
};

TEST_F (StoredZipWriterTest, ReadsBackWithNamesBytesAndTimes)
{
    std::string binary (300000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char> ((i * 7919) & 0xFF);

    // Past a megabyte a file is copied in blocks and its header completed afterwards.
    std::string large ((1 << 20) + 7, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char> ((i * 104729) >> 3);

    const std::vector<Source> sources{{"DSP_Cloud\\1001.wav", binary},
                                      {"empty.txt", ""},
                                      {"1002.wav", large},
                                      {juce::CharPointer_UTF8 ("_R\xc3\xa4ume/Group_1/1001.tt"), "tt"}};
    // 57 seconds: the format keeps two-second steps, so a reader finds 56.
    const juce::Time time (2026, 11, 13, 9, 41, 57, 0, true);
    const auto archive = write (sources, time);

    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto* entry = zip.getEntry (i);
        EXPECT_EQ (entry->filename, sources[static_cast<size_t> (i)].path);
        EXPECT_FALSE (entry->isSymbolicLink);
        EXPECT_EQ (entry->fileTime.getSeconds(), 56);
        EXPECT_EQ (entry->fileTime.getMinutes(), 41);
        EXPECT_EQ (entry->fileTime.getHours(), 9);
        EXPECT_EQ (entry->fileTime.getDayOfMonth(), 13);
        EXPECT_EQ (entry->fileTime.getMonth(), 11);
        EXPECT_EQ (entry->fileTime.getYear(), 2026);

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        juce::MemoryBlock block;
        in->readIntoMemoryBlock (block);
        const std::string read =
            block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
        EXPECT_TRUE (read == sources[static_cast<size_t> (i)].bytes) << entry->filename;
    }
}

TEST_F (StoredZipWriterTest, BothHeadersCarryTheContentsCrc)
{
    // Read whole before its header, the largest such, and copied in blocks with its header
    // completed afterwards.
    for (const size_t size : {size_t (19), size_t (1) << 20, (size_t (1) << 20) + 1})
    {
        std::string bytes (size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 31) ^ (i >> 9));

        const auto archive = write ({{"1001.wav", bytes}}, juce::Time::getCurrentTime());
        juce::MemoryBlock block;
        ASSERT_TRUE (archive.loadFileAsData (block));

        const auto expected = static_cast<juce::uint32> (
            crc32 (0L, reinterpret_cast<const Bytef*> (bytes.data()), static_cast<uInt> (bytes.size())));
        ASSERT_EQ (readUint32 (block, 0), 0x04034b50u) << size;
        EXPECT_EQ (readUint32 (block, 14), expected) << size;
        EXPECT_EQ (readUint32 (block, 18), bytes.size()) << size;

        const size_t central = 30 + 8 + bytes.size();
        ASSERT_EQ (readUint32 (block, central), 0x02014b50u) << size;
        EXPECT_EQ (readUint32 (block, central + 16), expected) << size;
        EXPECT_EQ (readUint32 (block, central + 42), 0u) << size; // the local header's offset
        EXPECT_EQ (block.getSize(), central + 46 + 8 + 22) << size;
    }
}

TEST_F (StoredZipWriterTest, UnreadableFileFailsTheArchive)
{
    juce::MemoryOutputStream out;
    StoredZipWriter zip (out);

    EXPECT_FALSE (zip.addFile (temp.child ("gone.wav"), "gone.wav"));
    EXPECT_TRUE (zip.getError().contains ("gone.wav"));
    EXPECT_FALSE (zip.finish());
}

TEST_F (StoredZipWriterTest, DosTimeAndDateFields)
{
    const juce::Time time (1999, 0, 31, 23, 59, 59, 0, true);
    EXPECT_EQ (StoredZipWriter::dosTime (time), (59 / 2) | (59 << 5) | (23 << 11));
    EXPECT_EQ (StoredZipWriter::dosDate (time), 31 | (1 << 5) | (19 << 9));
    // Before the format's first year: 1980 itself.
    EXPECT_EQ (StoredZipWriter::dosDate (juce::Time (1975, 5, 1, 0, 0, 0, 0, true)) >> 9, 0);
}
} // namespace
