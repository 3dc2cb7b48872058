/*
 * Checks on real files how the application's folders are laid out, when the version file is
 * rewritten and which calibration tools are copied. The platform object places the documents,
 * programs and public folders below a temporary folder, and ApplicationFolders works out its paths
 * from there. Each test calls one or two operations and then looks at the disk: bytes, inodes or
 * the number of files copied. The tools test is a chain in which each step starts from the files
 * the step before left.
 */
#include "setup/ApplicationFolders.h"
#include "platform/PlatformInfo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
class ApplicationFoldersTest : public ::testing::Test
{
protected:
    juce::File installed (const juce::String& name) const
    {
        return folders.getInstalledToolsFolder().getChildFile (name);
    }
    juce::File deployed (const juce::String& name) const { return folders.getCalibrationFolder().getChildFile (name); }

    // The order of these three members matters: each is built from the one above it, and they are
    // destroyed in reverse, so the temporary folder goes last.
    TempFolder temp;
    FolderPlatformInfo platform{temp.get()};
    ApplicationFolders folders{platform};
};

TEST_F (ApplicationFoldersTest, FirstStartLaysOutEveryFolder)
{
    folders.createApplicationFolders ("4.2.2");

    const auto app = temp.child ("Documents/Korvan/ORV4");
    EXPECT_EQ (folders.getApplicationFolder(), app);
    EXPECT_EQ (folders.getInstalledToolsFolder(), temp.child ("Programs/Korvan/Roomfit"));

    for (const auto& folder :
         {app.getChildFile ("DSP"), app.getChildFile ("DSP/Microphones"), app.getChildFile ("System"),
          app.getChildFile ("Setup Files"), temp.child ("Public/Korvan/ORV4/TemplateSetup")})
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    // The version and one zero byte: six bytes.
    juce::MemoryBlock version;
    ASSERT_TRUE (app.getChildFile ("System/version.txt").loadFileAsData (version));
    // The literal takes seven bytes with its own terminator; the length 6 keeps the five
    // characters and the written zero and leaves that terminator out.
    EXPECT_EQ (version, juce::MemoryBlock ("4.2.2\0", 6));

    // It is rewritten at a start of another version.
    folders.createApplicationFolders ("4.3");
    // loadFileAsData appends to the block, so without the reset it would hold both versions, ten
    // bytes.
    version.reset();
    app.getChildFile ("System/version.txt").loadFileAsData (version);
    EXPECT_EQ (version, juce::MemoryBlock ("4.3\0", 4));
}

TEST_F (ApplicationFoldersTest, AVersionFileOfTheSameVersionIsNotWrittenAgain)
{
    // A write replaces the file by a new one (a new inode); the safe write waits for the disk, and
    // a start of the same version has nothing to change.
    const auto inode = [] (const juce::File& file)
    {
        struct stat info
        {
        };
        // A failed stat gives 0. The assertion on the first inode rules that out, since two
        // failures would otherwise compare as equal.
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : ino_t{};
    };
    const auto file = folders.getSystemFolder().getChildFile ("version.txt");
    folders.createApplicationFolders ("4.2.2");
    const auto first = inode (file);
    ASSERT_NE (first, ino_t{});

    // True means that the file holds the version, not that it was written.
    EXPECT_TRUE (folders.writeVersionFile ("4.2.2"));
    EXPECT_EQ (inode (file), first);

    // Other bytes of the same length (a damaged file) are written again.
    file.replaceWithData ("4.2.3\0", 6);
    // Read after the damage, because replaceWithData may itself put a new file in place; only a
    // change from here on comes from writeVersionFile.
    const auto damaged = inode (file);
    EXPECT_TRUE (folders.writeVersionFile ("4.2.2"));
    EXPECT_NE (inode (file), damaged);
    juce::MemoryBlock version;
    file.loadFileAsData (version);
    EXPECT_EQ (version, juce::MemoryBlock ("4.2.2\0", 6));
}

TEST_F (ApplicationFoldersTest, AVersionFolderIsLeftAlone)
{
    const auto version = folders.getSystemFolder().getChildFile ("version.txt");
    // create() also makes the missing parents, which turns version.txt itself into a folder.
    version.getChildFile ("inside").create();
    folders.createApplicationFolders ("4.2.2");
    EXPECT_TRUE (version.getChildFile ("inside").existsAsFile());
}

TEST_F (ApplicationFoldersTest, ToolsAreCopiedWhenMissingOrOfAnotherSize)
{
    // Makes the tools folder too, so that the three writes below have somewhere to go.
    installed ("roomopt.exe").create();
    installed ("roomopt.exe").replaceWithText ("room optimiser v1");
    installed ("lowopt.exe").replaceWithText ("woofer optimiser");
    installed ("_SystemLoopback.mat").replaceWithText ("loopback");

    struct Step
    {
        const char* name;
        std::function<void()> change;
        int copied;
        const char* roomopt;
    };

    // The order counts. "v1" and "v2" both make 17 bytes, so the new contents are not noticed and
    // the copy stays at v1; "v3.1" makes 19 and is copied. Later steps keep expecting v3.1 because
    // nothing touches that tool again.
    const Step steps[] = {
        {"first start", [] {}, 3, "room optimiser v1"},
        {"nothing changed", [] {}, 0, "room optimiser v1"},
        {"same size, new contents", [this] { installed ("roomopt.exe").replaceWithText ("room optimiser v2"); }, 0,
         "room optimiser v1"},
        {"new size", [this] { installed ("roomopt.exe").replaceWithText ("room optimiser v3.1"); }, 1,
         "room optimiser v3.1"},
        {"deleted copy", [this] { deployed ("lowopt.exe").deleteFile(); }, 1, "room optimiser v3.1"},
        {"missing source", [this] { installed ("lowopt.exe").deleteFile(); }, 0, "room optimiser v3.1"},
    };

    // Each start deploys; the count says how many were copied.
    ASSERT_TRUE (folders.getCalibrationFolder().createDirectory());

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (folders.deployTools(), step.copied) << step.name;
        EXPECT_EQ (deployed ("roomopt.exe").loadFileAsString(), step.roomopt) << step.name;
    }

    EXPECT_TRUE (deployed ("lowopt.exe").existsAsFile()); // a missing source removes nothing
    EXPECT_EQ (deployed ("_SystemLoopback.mat").loadFileAsString(), "loopback");
}

TEST_F (ApplicationFoldersTest, NoInstalledToolsCopyNothing)
{
    folders.createApplicationFolders ("4.2.2");
    // No tools folder was ever made here: that counts as nothing to copy.
    EXPECT_EQ (folders.deployTools(), 0);
    EXPECT_EQ (folders.getCalibrationFolder().findChildFiles (juce::File::findFiles, false).size(), 0);
}
} // namespace
