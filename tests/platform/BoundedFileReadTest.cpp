/*
 * Tries the bounded reads on real entries of a file system and the decoding of bytes to text on
 * literal byte strings. The file tests make plain files, links, FIFOs and folders in the fixture's
 * folder, then look at the outcome and at what the call left in the caller's block or stream. One
 * block serves several calls in a row, so the order of the steps matters: an earlier result is
 * what a later refusal has to clear. The decoding tests touch no file and cover both the accepted
 * sequences and the fallback to one character per byte.
 */
#include "platform/BoundedFileRead.h"
#include "platform/TextDecoding.h"
#include "support/FifoWriter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
class BoundedFileReadTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs on without
    // its folder.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    TemporaryFolder folder;
};

TEST_F (BoundedFileReadTest, BoundedReadsTellWhatTheyFound)
{
    const auto file = folder.getFile().getChildFile ("data.bin");
    juce::MemoryBlock data;

    // Has to run before the file is written below; a folder then gives the same outcome as a name
    // that does not exist.
    EXPECT_EQ (BoundedFileRead::readFile (file, 10, data), BoundedFileRead::Outcome::missing);
    EXPECT_EQ (BoundedFileRead::readFile (folder.getFile(), 10, data), BoundedFileRead::Outcome::missing);

    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9. The
    // refusal also empties the block, which still held the ten bytes of the read before.
    EXPECT_EQ (BoundedFileRead::readFile (file, 10, data), BoundedFileRead::Outcome::ok);
    EXPECT_EQ (data.getSize(), 10u);
    EXPECT_EQ (BoundedFileRead::readFile (file, 9, data), BoundedFileRead::Outcome::tooLarge);
    EXPECT_EQ (data.getSize(), 0u);
}

TEST_F (BoundedFileReadTest, OnlyARegularFileIsRead)
{
    // A device that is read without end and a FIFO that no one writes to are no file to read: both
    // are refused at once, also through a link; a link to a file is followed.
    const auto file = folder.getFile().getChildFile ("data.bin");
    const auto fileLink = folder.getFile().getChildFile ("data-link");
    const auto zeroLink = folder.getFile().getChildFile ("zero-link");
    const auto fifo = folder.getFile().getChildFile ("fifo");
    const auto fifoLink = folder.getFile().getChildFile ("fifo-link");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    // JUCE calls this on the file pointed to and takes the link to create as the argument; false
    // means that an existing entry is not overwritten.
    ASSERT_TRUE (file.createSymbolicLink (fileLink, false));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, false));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (fifo.createSymbolicLink (fifoLink, false));

    juce::MemoryBlock data;

    for (const auto& other : {juce::File ("/dev/zero"), zeroLink, fifo, fifoLink})
    {
        EXPECT_EQ (BoundedFileRead::readFile (other, 1000, data), BoundedFileRead::Outcome::missing)
            << other.getFullPathName();
        EXPECT_EQ (data.getSize(), 0u);
    }

    EXPECT_EQ (BoundedFileRead::readFile (fileLink, 10, data), BoundedFileRead::Outcome::ok);
    EXPECT_EQ (data.toString(), "0123456789");

    // A FIFO a writer waits at is not even opened: that would let the writer go.
    FifoWriter waited (folder.getFile().getChildFile ("waited"));
    ASSERT_TRUE (waited.wasMade());
    EXPECT_EQ (BoundedFileRead::readFile (folder.getFile().getChildFile ("waited"), 1000, data),
               BoundedFileRead::Outcome::missing);
    EXPECT_FALSE (waited.release()) << "the FIFO was opened";
}

TEST_F (BoundedFileReadTest, AStartIsCutAndAStreamIsOpenedOnlyForARegularFileWithinItsLimit)
{
    const auto file = folder.getFile().getChildFile ("data.bin");
    const auto fifo = folder.getFile().getChildFile ("fifo");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock data;

    // For a start, the number is a cut and not a limit: 4 of ten bytes is still ok, and 100 gives
    // the whole file.
    EXPECT_EQ (BoundedFileRead::readStart (file, 4, data), BoundedFileRead::Outcome::ok);
    EXPECT_EQ (data.toString(), "0123");
    EXPECT_EQ (BoundedFileRead::readStart (file, 100, data), BoundedFileRead::Outcome::ok);
    EXPECT_EQ (data.toString(), "0123456789");
    EXPECT_EQ (BoundedFileRead::readStartText (file, 3), "012");
    // The text form returns no outcome, so a file over the limit reads the same as an empty one.
    EXPECT_EQ (BoundedFileRead::readText (file, 9), "");
    EXPECT_EQ (BoundedFileRead::readText (file, 10), "0123456789");

    BoundedFileRead::Outcome outcome{};

    for (const auto& other : {juce::File ("/dev/zero"), fifo, folder.getFile()})
    {
        EXPECT_EQ (BoundedFileRead::readStart (other, 10, data), BoundedFileRead::Outcome::missing)
            << other.getFullPathName();
        EXPECT_EQ (BoundedFileRead::openFile (other, 10, outcome), nullptr) << other.getFullPathName();
        EXPECT_EQ (outcome, BoundedFileRead::Outcome::missing);
    }

    EXPECT_EQ (BoundedFileRead::openFile (file, 9, outcome), nullptr);
    EXPECT_EQ (outcome, BoundedFileRead::Outcome::tooLarge);

    const auto stream = BoundedFileRead::openFile (file, 10, outcome);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (outcome, BoundedFileRead::Outcome::ok);
    EXPECT_EQ (stream->getTotalLength(), 10);
    char bytes[4] = {};
    EXPECT_EQ (stream->read (bytes, 4), 4);
    EXPECT_EQ (std::string (bytes, 4), "0123");
    // The read above left the position at 4; moving to 8 leaves the last two of the ten bytes, so
    // the stream can seek and ends where the file does.
    ASSERT_TRUE (stream->setPosition (8));
    EXPECT_EQ (stream->readEntireStreamAsString(), "89");
    EXPECT_TRUE (stream->isExhausted());
}

TEST (TextDecoding, UTF8OrOneCharacterPerByteUpToTheFirstZero)
{
    EXPECT_EQ (TextDecoding::fromBytes ("abc", 3), "abc");
    // Both bytes form one character: 0xC3 gives the bits 00011 and 0xA9 the bits 101001, together
    // U+00E9.
    EXPECT_EQ (TextDecoding::fromBytes ("\xc3\xa9", 2), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    EXPECT_EQ (TextDecoding::fromBytes ("a\0b", 3), "a");
    EXPECT_EQ (TextDecoding::fromBytes ("", 0), "");

    // 0xE9 would open a three-byte sequence, but "t" cannot continue it, so all three bytes become
    // characters of their own value, the final 0xC3 included.
    const auto latin = TextDecoding::fromBytes ("\xe9t\xc3", 3); // not UTF-8, and cut inside a sequence
    ASSERT_EQ (latin.length(), 3);
    EXPECT_EQ (latin[0], static_cast<juce::juce_wchar> (0xE9));
    EXPECT_EQ (latin[2], static_cast<juce::juce_wchar> (0xC3));

    // An overlong zero inside is no UTF-8: taken as UTF-8, the text's characters ended there but
    // its bytes did not, and a part of it was copied past its end.
    const auto overlong = TextDecoding::fromBytes ("J\xe0\x80\x80J", 5);
    ASSERT_EQ (overlong.length(), 5);
    // Dropping "J" and 0xE0 leaves the two 0x80 bytes as characters and the last "J".
    EXPECT_EQ (overlong.substring (2), juce::String::charToString (0x80) + juce::String::charToString (0x80) + "J");
}

TEST (TextDecoding, OnlyWellFormedUtf8CountsAsUtf8)
{
    // The length is taken with strlen, so no case may contain a zero byte.
    struct Case
    {
        const char* bytes;
        bool utf8;
    };

    // The accepted multi-byte cases include the edges of the ranges: U+0800, U+D7FF, U+10000 and
    // U+10FFFF. Some refused ones lie just beyond: E0 9F BF would be U+07FF in three bytes, ED A0
    // 80 is U+D800 and F4 90 80 80 is U+110000. The last rows hold a lead byte that is too high, a
    // continuation byte alone, a sequence cut short and two whose second byte continues nothing.
    for (const auto& c :
         {Case{"plain", true}, Case{"\xc3\xa9", true}, Case{"\xe0\xa0\x80", true}, Case{"\xed\x9f\xbf", true},
          Case{"\xf0\x90\x80\x80", true}, Case{"\xf4\x8f\xbf\xbf", true}, Case{"\xc0\x80", false}, // overlong zero
          Case{"\xc1\xbf", false},                                                                 // overlong
          Case{"\xe0\x80\x80", false},                                                             // overlong zero
          Case{"\xe0\x9f\xbf", false},                                                             // overlong
          Case{"\xf0\x80\x80\x80", false},                                                         // overlong zero
          Case{"\xed\xa0\x80", false},                                                             // a surrogate
          Case{"\xf4\x90\x80\x80", false},                                                         // above U+10FFFF
          Case{"\xf5\x80\x80\x80", false}, Case{"\x80", false}, Case{"\xe2\x82", false}, Case{"\xe2\x28\xa1", false},
          Case{"\xf3\x7a\x02", false}})
        EXPECT_EQ (TextDecoding::isUtf8 (c.bytes, std::strlen (c.bytes)), c.utf8)
            << juce::String::toHexString (c.bytes, static_cast<int> (std::strlen (c.bytes)));
}
} // namespace
