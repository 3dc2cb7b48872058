/*
 * Writes one small recording, then makes two writes fail, on an empty path and in a folder that
 * does not exist, and checks that the first file keeps its size.
 */
#include "network/CaptureWavWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
TEST (CaptureWavWriter, ACaptureThatCannotBeSavedLeavesThePreviousRecording)
{
    TempFolder folder;
    const auto target = folder.child ("take.wav");
    juce::String error;
    const int16_t values[]{1, 0, -2, 0};
    ASSERT_TRUE (CaptureWavWriter::write (target.getFullPathName(), values, 4, 2, 48000, error)) << error;
    const auto before = target.getSize();
    EXPECT_EQ (before, 44 + 8);

    EXPECT_FALSE (CaptureWavWriter::write ("", values, 4, 2, 48000, error));
    EXPECT_FALSE (
        CaptureWavWriter::write (folder.child ("gone/take.wav").getFullPathName(), values, 4, 2, 48000, error));
    EXPECT_EQ (target.getSize(), before);
    // A count of one shows that the failed writes left no partial or temporary file either.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
} // namespace
