#include "platform/FileReplacement.h"
#include "network/CaptureWavWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class FileReplacementTest : public ::testing::Test
{
protected:
    FileReplacementTest() { folder.createDirectory(); }
    ~FileReplacementTest() override { folder.deleteRecursively(); }

    /** Files in the folder other than the target: a save leaves no temporary file behind. */
    int strayFiles() const
    {
        return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*") +
               folder.getNumberOfChildFiles (juce::File::findFiles, ".*") - (target.existsAsFile() ? 1 : 0);
    }

    bool save (const juce::String& text, bool writerSucceeds = true)
    {
        return FileReplacement::replaceFileAtomically (
            target,
            [&] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr) && writerSucceeds; },
            error);
    }

    const juce::File folder{juce::File::createTempFile ("orv-replacement")};
    const juce::File target{folder.getChildFile ("setup.txt")};
    juce::String error;
};

TEST_F (FileReplacementTest, ANewFileAndAReplacementHoldExactlyWhatWasWritten)
{
    ASSERT_TRUE (save ("first")) << error;
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_TRUE (save ("second, longer than the first")) << error;
    EXPECT_EQ (target.loadFileAsString(), "second, longer than the first");
    EXPECT_EQ (strayFiles(), 0);
}

TEST_F (FileReplacementTest, AWriterThatGivesUpLeavesThePreviousFileAndNoTemporaryFile)
{
    ASSERT_TRUE (save ("kept"));

    EXPECT_FALSE (save ("half written", false));
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (strayFiles(), 0);
}

TEST_F (FileReplacementTest, AMissingFolderOrATargetThatIsAFolderIsAnError)
{
    const juce::File nowhere (folder.getChildFile ("missing/setup.txt"));
    EXPECT_FALSE (FileReplacement::replaceFileAtomically (
        nowhere, [] (juce::OutputStream& out) { return out.writeByte ('x'); }, error));
    EXPECT_TRUE (error.contains ("does not exist")) << error;

    const auto inTheWay = folder.getChildFile ("taken");
    inTheWay.getChildFile ("inside").create();
    error.clear();
    EXPECT_FALSE (FileReplacement::replaceFileAtomically (
        inTheWay, [] (juce::OutputStream& out) { return out.writeByte ('x'); }, error));
    EXPECT_TRUE (error.contains ("cannot replace")) << error;
    EXPECT_TRUE (inTheWay.getChildFile ("inside").existsAsFile());
}

TEST_F (FileReplacementTest, ALargeWriteCrossesTheStreamBufferWhole)
{
    juce::MemoryBlock block (300 * 1024);

    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = static_cast<char> (i * 7);

    ASSERT_TRUE (FileReplacement::replaceFileAtomically (
        target,
        [&] (juce::OutputStream& out)
        { return out.writeByte (1) && out.write (block.getData(), block.getSize()) && out.writeByte (2); },
        error));

    juce::MemoryBlock read;
    ASSERT_TRUE (target.loadFileAsData (read));
    ASSERT_EQ (read.getSize(), block.getSize() + 2);
    EXPECT_EQ (read[0], 1);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (read.getData()) + 1, block.getData(), block.getSize()), 0);
    EXPECT_EQ (read[read.getSize() - 1], 2);
}

TEST_F (FileReplacementTest, ACaptureThatCannotBeSavedLeavesThePreviousRecording)
{
    const int16_t values[]{1, 0, -2, 0};
    ASSERT_TRUE (CaptureWavWriter::write (target.getFullPathName(), values, 4, 2, 48000, error)) << error;
    const auto before = target.getSize();
    EXPECT_EQ (before, 44 + 8);

    EXPECT_FALSE (CaptureWavWriter::write ("", values, 4, 2, 48000, error));
    EXPECT_FALSE (
        CaptureWavWriter::write (folder.getChildFile ("gone/take.wav").getFullPathName(), values, 4, 2, 48000, error));
    EXPECT_EQ (target.getSize(), before);
}
} // namespace
