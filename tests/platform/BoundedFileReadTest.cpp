#include "platform/BoundedFileRead.h"
#include "platform/TextDecoding.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
class BoundedFileReadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    TemporaryFolder folder;
};

TEST_F (BoundedFileReadTest, BoundedReadsTellWhatTheyFound)
{
    const auto file = folder.getFile().getChildFile ("data.bin");
    juce::MemoryBlock data;

    EXPECT_EQ (BoundedFileRead::readFile (file, 10, data), BoundedFileRead::Outcome::missing);
    EXPECT_EQ (BoundedFileRead::readFile (folder.getFile(), 10, data), BoundedFileRead::Outcome::missing);

    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    EXPECT_EQ (BoundedFileRead::readFile (file, 10, data), BoundedFileRead::Outcome::ok);
    EXPECT_EQ (data.getSize(), 10u);
    EXPECT_EQ (BoundedFileRead::readFile (file, 9, data), BoundedFileRead::Outcome::tooLarge);
    EXPECT_EQ (data.getSize(), 0u);
}

TEST (TextDecoding, UTF8OrOneCharacterPerByteUpToTheFirstZero)
{
    EXPECT_EQ (TextDecoding::fromBytes ("abc", 3), "abc");
    EXPECT_EQ (TextDecoding::fromBytes ("\xc3\xa9", 2), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    EXPECT_EQ (TextDecoding::fromBytes ("a\0b", 3), "a");
    EXPECT_EQ (TextDecoding::fromBytes ("", 0), "");

    const auto latin = TextDecoding::fromBytes ("\xe9t\xc3", 3); // not UTF-8, and cut inside a sequence
    ASSERT_EQ (latin.length(), 3);
    EXPECT_EQ (latin[0], static_cast<juce::juce_wchar> (0xE9));
    EXPECT_EQ (latin[2], static_cast<juce::juce_wchar> (0xC3));
}
} // namespace
