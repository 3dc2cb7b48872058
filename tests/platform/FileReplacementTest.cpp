#include "platform/FileReplacement.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class FileReplacementTest : public ::testing::Test
{
protected:
    juce::File target() const { return temp.child ("setup.tyr"); }

    /** Every file of the folder but the target (left-over temporary files). */
    int otherFiles() const { return temp.get().findChildFiles (juce::File::findFiles, false, "*").size() - 1; }

    TempFolder temp;
};

TEST_F (FileReplacementTest, ReplacesAndCreates)
{
    EXPECT_TRUE (FileReplacement::writeBytes (target(), "first", 5));
    EXPECT_EQ (target().loadFileAsString(), "first");
    EXPECT_TRUE (FileReplacement::writeBytes (target(), "second", 6));
    EXPECT_EQ (target().loadFileAsString(), "second");
    EXPECT_TRUE (FileReplacement::writeBytes (target(), "", 0));
    EXPECT_EQ (target().getSize(), 0);
    EXPECT_EQ (otherFiles(), 0);
}

TEST_F (FileReplacementTest, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    ASSERT_TRUE (FileReplacement::writeBytes (target(), "old contents", 12));
    juce::String error;

    // The writer gets halfway and fails (a stream that broke, a setup that could not be formed).
    EXPECT_FALSE (FileReplacement::write (
        target(),
        [] (juce::OutputStream& out)
        {
            out.writeText ("half of the new", false, false, nullptr);
            return false;
        },
        &error));

    EXPECT_EQ (target().loadFileAsString(), "old contents");
    EXPECT_EQ (otherFiles(), 0);
    EXPECT_TRUE (error.isNotEmpty());
}

TEST_F (FileReplacementTest, RefusesMissingFoldersAndFolders)
{
    juce::String error;
    EXPECT_FALSE (FileReplacement::writeBytes (temp.child ("missing/setup.tyr"), "x", 1, &error));
    EXPECT_TRUE (error.contains ("does not exist"));
    EXPECT_FALSE (temp.child ("missing").exists());

    temp.child ("folder").createDirectory();
    EXPECT_FALSE (FileReplacement::writeBytes (temp.child ("folder"), "x", 1, &error));
    EXPECT_TRUE (temp.child ("folder").isDirectory());
}

TEST_F (FileReplacementTest, AReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";

    ASSERT_TRUE (FileReplacement::writeBytes (target(), "old", 3));
    ASSERT_TRUE (temp.get().setReadOnly (true));
    EXPECT_FALSE (FileReplacement::writeBytes (target(), "new", 3));
    temp.get().setReadOnly (false);
    EXPECT_EQ (target().loadFileAsString(), "old");
}

TEST_F (FileReplacementTest, KeepsPermissionsAndWritesThroughALink)
{
    ASSERT_TRUE (FileReplacement::writeBytes (target(), "old", 3));
    ::chmod (target().getFullPathName().toRawUTF8(), 0600);
    const auto link = temp.child ("link.tyr");
    ASSERT_TRUE (target().createSymbolicLink (link, true));

    EXPECT_TRUE (FileReplacement::writeBytes (link, "new", 3));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target().loadFileAsString(), "new");

    struct stat info
    {
    };
    ::stat (target().getFullPathName().toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (FileReplacementTest, CopiesFiles)
{
    const auto source = temp.child ("tool.bin");
    source.replaceWithText ("program bytes");
    EXPECT_TRUE (FileReplacement::copyFile (source, temp.child ("copy.bin")));
    EXPECT_EQ (temp.child ("copy.bin").loadFileAsString(), "program bytes");
    EXPECT_FALSE (FileReplacement::copyFile (temp.child ("none.bin"), temp.child ("copy.bin")));
    EXPECT_EQ (temp.child ("copy.bin").loadFileAsString(), "program bytes");
}
} // namespace
