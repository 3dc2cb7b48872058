#include "platform/FileReplacement.h"
#include "support/FifoWriter.h"
#include "support/FilePermissionsObeyed.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
class FileReplacementTest : public ::testing::Test
{
protected:
    juce::File target() const { return temp.child ("setup.tyr"); }

    /** Every file of the folder but the target (left-over temporary files). */
    int otherFiles() const { return temp.get().findChildFiles (juce::File::findFiles, false, "*").size() - 1; }

    /** A complete hidden temporary file, as a save killed between its sync and its rename leaves. */
    juce::File leftBehind (const juce::String& name) const
    {
        const auto file = temp.child (name);
        file.replaceWithText ("the complete new setup");
        return file;
    }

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
    FilePermissionsObeyed obeyed; // the superuser too
    ASSERT_TRUE (obeyed.isObeyed());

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

    // A link to a file is followed.
    ASSERT_TRUE (source.createSymbolicLink (temp.child ("link.bin"), true));
    EXPECT_TRUE (FileReplacement::copyFile (temp.child ("link.bin"), temp.child ("linked.bin")));
    EXPECT_EQ (temp.child ("linked.bin").loadFileAsString(), "program bytes");
}

// What is no regular file is neither opened to wait for a writer (a FIFO) nor read (a device): the
// copy fails at once and the target stays as it was.
TEST_F (FileReplacementTest, CopiesNoFifoAndNoDevice)
{
    const auto copy = temp.child ("copy.bin");
    copy.replaceWithText ("kept");
    FifoWriter fifo (temp.child ("fifo.bin"));
    ASSERT_TRUE (fifo.wasMade());

    for (const auto& source : {temp.child ("fifo.bin"), juce::File ("/dev/null")})
    {
        juce::String error;
        EXPECT_FALSE (FileReplacement::copyFile (source, copy, &error)) << source.getFullPathName();
        EXPECT_EQ (error, source.getFullPathName() + " is no regular file");
        EXPECT_EQ (copy.loadFileAsString(), "kept");
    }

    EXPECT_FALSE (fifo.release()) << "the FIFO was opened";
}

TEST_F (FileReplacementTest, TheNextSaveRemovesTheTemporaryFilesAnInterruptedSaveLeft)
{
    ASSERT_TRUE (FileReplacement::writeBytes (target(), "old", 3));
    const auto abandoned = leftBehind (".setup.tyr.tmp-1a2b3c4d");
    const auto abandonedToo = leftBehind (".setup.tyr.tmp-7");

    // Not temporary files of this target: another file's, a name that only looks alike, a folder.
    const auto otherTarget = leftBehind (".other.tyr.tmp-1a2b3c4d");
    const auto lookAlike = leftBehind (".setup.tyr.tmp-notes");
    const auto folder = temp.child (".setup.tyr.tmp-abc");
    ASSERT_TRUE (folder.createDirectory());

    // One a writer still holds: a save of the same target in progress elsewhere.
    const auto inProgress = leftBehind (".setup.tyr.tmp-cafe");
    const int held = ::open (inProgress.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    EXPECT_TRUE (FileReplacement::writeBytes (target(), "new", 3));
    EXPECT_EQ (target().loadFileAsString(), "new");
    EXPECT_FALSE (abandoned.exists());
    EXPECT_FALSE (abandonedToo.exists());
    EXPECT_TRUE (otherTarget.existsAsFile());
    EXPECT_TRUE (lookAlike.existsAsFile());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (inProgress.existsAsFile()) << "a writer holds it";

    // Its writer is gone (the kernel drops the lock of a killed process with its files).
    ::close (held);
    EXPECT_EQ (FileReplacement::removeStaleTemporaries (target()), 1);
    EXPECT_FALSE (inProgress.exists());
    EXPECT_EQ (otherTarget.loadFileAsString(), "the complete new setup");
}

TEST_F (FileReplacementTest, ABatchReplacesEveryFileAndAFailureCostsOnlyItsOwnTarget)
{
    // More files than a batch holds open at once.
    constexpr int count = 150;
    constexpr int failing = 77;

    for (int i = 0; i < count; ++i)
        temp.child ("f" + juce::String (i)).replaceWithText ("old " + juce::String (i));

    FileReplacement::Batch batch;

    for (int i = 0; i < count; ++i)
    {
        const auto text = "new " + juce::String (i);
        EXPECT_EQ (batch.write (temp.child ("f" + juce::String (i)),
                                [&] (juce::OutputStream& out) { return out.writeString (text) && i != failing; }),
                   i != failing);
    }

    EXPECT_FALSE (batch.write (temp.child ("missing/f"), [] (juce::OutputStream&) { return true; }));
    EXPECT_TRUE (batch.commit().empty());

    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (temp.child ("f" + juce::String (i)).loadFileAsString(),
                   (i == failing ? "old " : "new ") + juce::String (i));
    }

    EXPECT_EQ (temp.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary left";
}

TEST_F (FileReplacementTest, ABatchThatIsNotCommittedChangesNothing)
{
    ASSERT_TRUE (FileReplacement::writeBytes (target(), "old", 3));
    {
        FileReplacement::Batch batch;
        EXPECT_TRUE (batch.copyFile (target(), temp.child ("copy.tyr")));
        EXPECT_TRUE (batch.write (target(), [] (juce::OutputStream& out) { return out.write ("new", 3); }));
    }

    EXPECT_EQ (target().loadFileAsString(), "old");
    EXPECT_FALSE (temp.child ("copy.tyr").exists());
    EXPECT_EQ (otherFiles(), 0);
}

TEST_F (FileReplacementTest, AWriterThatMovesInItsStreamWritesWhereItSays)
{
    // The zip writer goes back to fill in what it learns later.
    ASSERT_TRUE (FileReplacement::write (target(),
                                         [] (juce::OutputStream& out)
                                         {
                                             return out.write ("aaaaaaaaaa", 10) && out.setPosition (3) &&
                                                    out.write ("BB", 2) && out.getPosition() == 5 &&
                                                    out.setPosition (10) && out.write ("c", 1);
                                         }));
    EXPECT_EQ (target().loadFileAsString(), "aaaBBaaaaac");
}

TEST_F (FileReplacementTest, SavesOnTwoThreadsAtOnceBothLand)
{
    // The recent list is written on a worker while the message thread saves the setup; under the
    // thread checker a name generator shared between them is a reported race.
    constexpr int writesPerThread = 50;
    const auto writeMany = [this] (const juce::String& name)
    {
        for (int i = 0; i < writesPerThread; ++i)
            EXPECT_TRUE (FileReplacement::writeBytes (temp.child (name), name.toRawUTF8(), (size_t)name.length()));
    };

    std::thread worker (writeMany, "recent.xml");
    writeMany ("setup.tyr");
    worker.join();

    EXPECT_EQ (temp.child ("recent.xml").loadFileAsString(), "recent.xml");
    EXPECT_EQ (temp.child ("setup.tyr").loadFileAsString(), "setup.tyr");
    EXPECT_EQ (temp.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary left";
}
} // namespace
