// The setup archive written with its data folder and the log, read back with juce::ZipFile, and
// the checked reader that unpacks archives from outside.

#include "setup/SetupArchive.h"
#include "setup/SetupArchiveReader.h"
#include "support/SetupFilesFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
class SetupArchiveTest : public ::testing::Test, public SetupFilesFixture
{
protected:
    void SetUp() override
    {
        temp.child ("Desktop").createDirectory();
        writeBytes (logFile, "ORV4 starting...\n");
    }

    /** "Studio.tyr" with a data folder of two groups. */
    void writeStudio()
    {
        auto setup = makeSetup ({"Q201A", "Q401A"}, {"Group_1", "Group_2"});
        ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Studio.tyr"), false));
        writeBytes (setupFile ("_Studio/Group_1/1001.tt"), std::string (4000, 'a'));
        writeBytes (setupFile ("_Studio/Group_1/1002.gra"), "gra");
        writeBytes (setupFile ("_Studio/Group_2/sub/1001.wav"), "wav");
    }

    static juce::StringArray entryNames (juce::ZipFile& zip)
    {
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        return names;
    }

    static std::string entryBytes (juce::ZipFile& zip, int index)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        juce::MemoryBlock block;
        in->readIntoMemoryBlock (block);
        return block.toString().toStdString();
    }

    juce::File desktopArchive() const { return temp.child ("Desktop/Studio.zip"); }

    juce::File logFile = temp.child ("AppData/Korvan/orv4.log");
    SetupArchive archive{platform.getDesktopFolder(), folders.getSetupFilesFolder(), logFile, files};
};

TEST_F (SetupArchiveTest, EntriesInOrderStoredWithTheirTimes)
{
    writeStudio();
    writeBytes (setupFile ("_Studio/Group_2/.notes"), "hidden files go too");
    ASSERT_TRUE (archive.zipSetupToDesktop ("Desktop"));

    juce::ZipFile zip (desktopArchive());
    EXPECT_EQ (entryNames (zip),
               juce::StringArray ({"Studio.tyr", "_Studio/Group_1/1001.tt", "_Studio/Group_1/1002.gra",
                                   "_Studio/Group_2/.notes", "_Studio/Group_2/sub/1001.wav", "orv4.log"}));
    EXPECT_EQ (entryBytes (zip, 0), bytesOf (setupFile ("Studio.tyr")));
    EXPECT_EQ (entryBytes (zip, 1), std::string (4000, 'a'));
    EXPECT_EQ (entryBytes (zip, 3), "hidden files go too");
    EXPECT_EQ (entryBytes (zip, 5).substr (0, 16), "ORV4 starting...");

    // Stored, not compressed: the compressible file lies in the archive as it is.
    EXPECT_NE (bytesOf (desktopArchive()).find (std::string (4000, 'a')), std::string::npos);

    // Each entry carries its file's time (zip times have two-second steps).
    const auto fileTime = setupFile ("_Studio/Group_1/1002.gra").getLastModificationTime();
    EXPECT_LE (std::abs ((zip.getEntry (2)->fileTime - fileTime).inSeconds()), 1.999);

    EXPECT_EQ (logs.getLines()[logs.getLines().indexOf ("Compressing setup file...")], "Compressing setup file...");
}

TEST_F (SetupArchiveTest, ASecondExportReplacesTheFirstAndTheBackupGoesToSetupFiles)
{
    writeStudio();
    ASSERT_TRUE (archive.zipSetupToDesktop ("Desktop"));
    setupFile ("_Studio/Group_1/1002.gra").deleteFile();
    ASSERT_TRUE (archive.zipSetupToDesktop ("Desktop"));
    EXPECT_EQ (juce::ZipFile (desktopArchive()).getNumEntries(), 4);
    EXPECT_EQ (temp.child ("Desktop").getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left

    ASSERT_TRUE (archive.zipSetupToDesktop ("SetupDir"));
    EXPECT_EQ (juce::ZipFile (setupFile ("setup.zip")).getNumEntries(), 4);
}

// The Cancel of the box that waits for the archive (Save to Cloud) is looked at between two files:
// the archive of a large data folder ends at the first look after it, and nothing of it remains; an
// earlier archive stays as it was.
TEST_F (SetupArchiveTest, AStopBetweenTwoFilesGivesUpTheArchiveAndLeavesNothing)
{
    writeStudio();
    constexpr int dataFiles = 300;

    for (int i = 0; i < dataFiles; ++i)
        writeBytes (setupFile ("_Studio/Group_1/many/" + juce::String (i) + ".txt"), std::string (100, 'x'));

    writeBytes (setupFile ("setup.zip"), "an earlier archive");
    const auto entriesBefore = folders.getSetupFilesFolder().findChildFiles (juce::File::findFilesAndDirectories, true,
                                                                             "*", juce::File::FollowSymlinks::no);

    struct Case
    {
        const char* what;
        int stopAtLook; // the look that sees the Cancel (1: before the files are listed)
    };

    for (const auto& c : {Case{"before it begins", 1}, Case{"after the first file", 3}, Case{"midway", 150}})
    {
        SCOPED_TRACE (c.what);
        int looks = 0;
        const auto stopped = [&looks, &c] { return ++looks >= c.stopAtLook; };

        EXPECT_FALSE (archive.zipSetupToDesktop ("SetupDir", stopped));
        EXPECT_EQ (looks, c.stopAtLook) << "the archive went on after the Cancel";
        EXPECT_EQ (setupFile ("setup.zip").loadFileAsString(), "an earlier archive");
        EXPECT_EQ (folders.getSetupFilesFolder()
                       .findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no)
                       .size(),
                   entriesBefore.size())
            << "something of the given-up archive remains";
    }

    // Not stopped, the same archive is written whole.
    ASSERT_TRUE (archive.zipSetupToDesktop ("SetupDir", [] { return false; }));
    EXPECT_EQ (juce::ZipFile (setupFile ("setup.zip")).getNumEntries(), 5 + dataFiles);
}

TEST_F (SetupArchiveTest, OtherTargetsAndMissingFilesGiveFalseAndNoArchive)
{
    EXPECT_FALSE (archive.zipSetupToDesktop ("Desktop")); // no setup file yet
    EXPECT_EQ (logs.count ("\tCould not find setup file (.tyr) for zipping! - "), 1);

    writeStudio();

    for (const auto* target : {"desktop", "", "Setupdir", "../x"})
        EXPECT_FALSE (archive.zipSetupToDesktop (target)) << target;

    EXPECT_EQ (temp.child ("Desktop").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (setupFile ("setup.zip").exists());

    // Without the log file nothing is written, and an earlier archive stays.
    ASSERT_TRUE (archive.zipSetupToDesktop ("Desktop"));
    const auto earlier = bytesOf (desktopArchive());
    logFile.deleteFile();
    EXPECT_FALSE (archive.zipSetupToDesktop ("Desktop"));
    EXPECT_EQ (bytesOf (desktopArchive()), earlier);
    EXPECT_EQ (logs.count ("\tCould not find the log file for zipping! - "), 1);

    // A desktop that is not there: false.
    writeBytes (logFile, "log");
    temp.child ("Desktop").deleteRecursively();
    EXPECT_FALSE (archive.zipSetupToDesktop ("Desktop"));
}

TEST_F (SetupArchiveTest, AMissingOrEmptyDataFolderIsLoggedAndTheArchiveWritten)
{
    auto setup = makeSetup ({"Q201A"}, {"Group"});
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Bare.tyr"), false));
    const auto folderText = folders.getSetupFilesFolder().getFullPathName();

    ASSERT_TRUE (archive.zipSetupToDesktop ("SetupDir"));
    EXPECT_EQ (logs.count ("\t_currentSetupDir folder does not exist in Setup Files! - " + folderText), 1);

    setupFile ("_Bare/Group").createDirectory();
    ASSERT_TRUE (archive.zipSetupToDesktop ("SetupDir"));
    EXPECT_EQ (logs.count ("\tCould not find files in _currentSetupDir folder! - " + folderText), 1);

    juce::ZipFile zip (setupFile ("setup.zip"));
    EXPECT_EQ (entryNames (zip), juce::StringArray ({"Bare.tyr", "orv4.log"}));
}

TEST_F (SetupArchiveTest, LinksInTheDataFolderAreNotFollowed)
{
    writeStudio();
    const auto outside = temp.child ("private");
    writeBytes (outside.getChildFile ("secret.txt"), "secret");
    ASSERT_TRUE (outside.createSymbolicLink (setupFile ("_Studio/Group_1/linked"), true));
    ASSERT_TRUE (outside.getChildFile ("secret.txt").createSymbolicLink (setupFile ("_Studio/Group_1/s.txt"), true));

    ASSERT_TRUE (archive.zipSetupToDesktop ("Desktop"));
    EXPECT_EQ (juce::ZipFile (desktopArchive()).getNumEntries(), 5);
    EXPECT_EQ (bytesOf (desktopArchive()).find ("secret"), std::string::npos);
}

//==============================================================================
TEST_F (SetupArchiveTest, AWrittenArchiveUnpacksToTheSameFiles)
{
    writeStudio();
    ASSERT_TRUE (archive.zipSetupToDesktop ("SetupDir"));

    const auto target = temp.child ("unpacked");
    juce::String error;
    ASSERT_TRUE (SetupArchiveReader::extractFile (setupFile ("setup.zip"), target, error)) << error;
    EXPECT_EQ (bytesOf (target.getChildFile ("Studio.tyr")), bytesOf (setupFile ("Studio.tyr")));
    EXPECT_EQ (bytesOf (target.getChildFile ("_Studio/Group_2/sub/1001.wav")), "wav");
    EXPECT_TRUE (target.getChildFile ("orv4.log").existsAsFile());

    // Into a folder that is there already and holds something: refused.
    EXPECT_FALSE (SetupArchiveReader::extractFile (setupFile ("setup.zip"), target, error));
    EXPECT_EQ (bytesOf (target.getChildFile ("_Studio/Group_2/sub/1001.wav")), "wav");
}

/** An archive of entries with these names, each holding "x". */
juce::MemoryBlock archiveOf (const juce::StringArray& names)
{
    juce::ZipFile::Builder builder;
    for (const auto& name : names)
        builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 0, name, juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** An archive whose entry names hold these bytes where the names given hold '#' (a zip entry
    name is bytes, which need not be UTF-8). */
juce::MemoryBlock archiveWithNameBytes (const juce::StringArray& names, const std::string& bytes)
{
    auto archive = archiveOf (names);
    auto* data = static_cast<char*> (archive.getData());
    size_t next = 0;

    for (size_t i = 0; i < archive.getSize(); ++i)
        if (data[i] == '#')
            data[i] = bytes[next++ % bytes.size()];

    return archive;
}

TEST_F (SetupArchiveTest, HostileArchivesLeaveNothingBehind)
{
    const auto target = temp.child ("work/unpacked");
    target.getParentDirectory().createDirectory();

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const auto linkArchive = [this]
    {
        writeBytes (temp.child ("links/real.txt"), "real");
        temp.child ("links/real.txt").createSymbolicLink (temp.child ("links/link.txt"), true);
        juce::ZipFile::Builder builder;
        builder.addFile (temp.child ("links/real.txt"), 0, "a/real.txt");
        builder.addFile (temp.child ("links/link.txt"), 0, "a/link.txt");
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }();

    const Case cases[] = {
        {"parent", archiveOf ({"ok.txt", "../x"})},
        {"absolute", archiveOf ({"ok.txt", "/abs"})},
        {"backslashes", archiveOf ({"ok.txt", "a\\..\\..\\x"})},
        {"inner parent", archiveOf ({"ok.txt", "a/../../x"})},
        {"drive", archiveOf ({"C:\\x"})},
        {"dot", archiveOf ({"a/./b"})},
        // A name of dots alone does not show in a folder listing: such a file could not be deleted.
        {"dots alone", archiveOf ({"ok.txt", "a/......"})},
        {"twice", archiveOf ({"a", "a"})},
        {"empty name", archiveOf ({"ok.txt", ""})},
        // Names that are not UTF-8, the bad byte last: walked as UTF-8 they were read past their end.
        {"lead byte without its continuation", archiveWithNameBytes ({"ok.txt", "a/#"}, "\xff")},
        {"cut sequence", archiveWithNameBytes ({"ok.txt", "a/##"}, "\xe2\x82")},
        {"continuation bytes alone", archiveWithNameBytes ({"##"}, "\xb0\x80")},
        {"symbolic link", linkArchive},
        {"no archive", juce::MemoryBlock ("not a zip", 9)},
        {"nothing", juce::MemoryBlock()},
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes, false);
        juce::String error;
        EXPECT_FALSE (SetupArchiveReader::extract (in, target, error)) << c.name;
        EXPECT_TRUE (error.isNotEmpty()) << c.name;
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << c.name;
        EXPECT_FALSE (temp.child ("x").exists()) << c.name;
        EXPECT_FALSE (temp.child ("work/x").exists()) << c.name;
    }

    EXPECT_EQ (logs.count ("\tThe archive is not unpacked: "), static_cast<int> (std::size (cases)));
}

TEST_F (SetupArchiveTest, AFullDiskIsNamedAsAFullDisk)
{
    // /dev/full refuses every write as a full disk does: the entry is sound, the disk is not.
    const auto bytes = archiveOf ({"Studio.tyr"});
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    ASSERT_EQ (zip.getNumEntries(), 1);

    juce::String error;
    EXPECT_FALSE (SetupArchiveReader::writeEntry (zip, 0, juce::File ("/dev/full"), error));
    EXPECT_TRUE (error.contains ("/dev/full")) << error;
    EXPECT_TRUE (error.contains (std::strerror (ENOSPC))) << error;
    EXPECT_FALSE (error.contains ("damaged")) << error;
}

TEST_F (SetupArchiveTest, EntryPathsAreCheckedComponentByComponent)
{
    struct Case
    {
        const char* name;
        const char* path;
    };

    for (const auto& c :
         {Case{"_Studio/Group_1/1001.tt", "_Studio/Group_1/1001.tt"}, Case{"a\\b", "a/b"}, Case{"folder/", "folder/"},
          Case{"...", ""}, Case{"a/....../b", ""}, Case{".a/b..", ".a/b.."}, Case{"../x", ""}, Case{"/x", ""},
          Case{"\\x", ""}, Case{"a//b", ""}, Case{"a/..", ""}, Case{"C:/x", ""}, Case{"", ""}, Case{"/", ""}})
        EXPECT_EQ (SetupArchiveReader::checkedEntryPath (c.name), c.path) << c.name;

    // A name is bytes as the archive holds them; one that is not UTF-8 is refused before it is walked.
    for (const auto* bytes : {"a/\xff", "a/\xe2\x82", "\x80\x80", "\xf8\x88\x80\x80\x80", "a/\xe0\x80\x80x"})
        EXPECT_EQ (SetupArchiveReader::checkedEntryPath (
                       juce::String::fromUTF8 (bytes, static_cast<int> (std::strlen (bytes)))),
                   "")
            << juce::String::toHexString (bytes, static_cast<int> (std::strlen (bytes)));
    EXPECT_EQ (SetupArchiveReader::checkedEntryPath (juce::String (juce::CharPointer_UTF8 ("a/\xc3\xbc"))),
               "a/\xc3\xbc");
}
} // namespace
