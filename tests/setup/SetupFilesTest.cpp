// Reading and writing whole setup files with their data folders.

#include "platform/JobRegistry.h"
#include "platform/JobRunner.h"
#include "support/FifoWriter.h"
#include "support/FilePermissionsObeyed.h"
#include "support/SetupFilesFixture.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SetupFilesTest : public ::testing::Test, public SetupFilesFixture
{
protected:
    /** Saves a good setup as "A.tyr" and opens it: the open setup afterwards. */
    SystemSetup* openGoodSetup()
    {
        auto setup = makeSetup ({"Q201A", "Q401A"}, {"Stereo", "Movie"});
        EXPECT_TRUE (files.WriteSetup (*setup, setupFile ("A.tyr"), false));
        EXPECT_TRUE (files.ReadSetup (setupFile ("A.tyr")));
        swap.calls.clear();
        return swap.open.get();
    }

    /** "B.tyr" holding the bytes. */
    juce::File damaged (const std::string& bytes) const
    {
        const auto file = setupFile ("B.tyr");
        writeBytes (file, bytes);
        return file;
    }

    static std::string swapText (std::string text, const std::string& from, const std::string& to)
    {
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace (at, from.size(), to);
    }

    static std::string cut (const std::string& text, const std::string& part) { return swapText (text, part, {}); }
};

TEST_F (SetupFilesTest, WriteThenReadMakesTheFileCurrent)
{
    auto setup = makeSetup ({"Q201A", "Q401A"}, {"Stereo", "Movie"});
    const auto file = setupFile ("Studio.tyr");

    ASSERT_TRUE (files.WriteSetup (*setup, file, false));
    EXPECT_EQ (files.getCurrentSetupPath(), file);
    EXPECT_TRUE (files.isSetupLoaded());
    EXPECT_EQ (settings.getValue ("lastUsedSetup"), file.getFullPathName());
    EXPECT_EQ (recent.getListFile().loadFileAsString(), file.getFullPathName() + "\r\n");
    EXPECT_EQ (logs.getLines(),
               juce::StringArray ("WriteSetup START", "\tOpening file for writing: " + file.getFullPathName(),
                                  "\tWriting completed.", "WriteSetup END"));

    files.setSetupLoaded (false);
    ASSERT_TRUE (files.ReadSetup (file));
    EXPECT_EQ (swap.calls, (std::vector<std::string>{"swap", "ended"}));
    EXPECT_TRUE (sleeper.getPauses().empty()) << "a read never pauses: the swap waits for the controller thread";
    EXPECT_TRUE (swap.ready);
    EXPECT_TRUE (files.isSetupLoaded());
    ASSERT_NE (swap.open, nullptr);
    EXPECT_EQ (swap.open->getNumDevices(), 2);
    EXPECT_EQ (swap.open->getGroupName (2), "Movie");
    EXPECT_EQ (swap.open->getSettings().orvVersion, "4.2.2");

    for (const auto* line :
         {"ReadSetup START", "\tFile opening ok.", "\tReading ORVSetup.", "\tSetup File reading ok.", "ReadSetup END"})
        EXPECT_EQ (logs.count (line), 1) << line;

    EXPECT_EQ (logs.count ("\tOpening " + file.getFullPathName()), 1);
}

TEST_F (SetupFilesTest, AFailedReadKeepsTheOpenSetup)
{
    auto* good = openGoodSetup();
    const auto goodFile = setupFile ("A.tyr");
    const auto goodBytes = bytesOf (goodFile);
    const auto recentBefore = recent.getListFile().loadFileAsString();

    const auto header = goodBytes.substr (0, goodBytes.find ("Model:"));
    const auto fifo = temp.child ("pipe.tyr");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        const char* failureLine; // nullptr: nothing but START
    };

    const Case cases[] = {
        {"end before Header_End", [&] { return damaged (goodBytes.substr (0, goodBytes.find ("Header_End"))); },
         "\t### File reading FAILED! ###"},
        {"group without Group_End", [&] { return damaged (goodBytes.substr (0, goodBytes.rfind ("Group_End"))); },
         "\t### File reading FAILED! ###"},
        {"no Devices", [&] { return damaged (cut (goodBytes, "Devices: 2\r\n")); }, "\t### File reading FAILED! ###"},
        {"Active_Group 0", [&] { return damaged (swapText (goodBytes, "Active_Group: 1", "Active_Group: 0")); },
         "\t### File reading FAILED! ###"},
        {"Active_Group negative", [&] { return damaged (swapText (goodBytes, "Active_Group: 1", "Active_Group: -3")); },
         "\t### File reading FAILED! ###"},
        {"counts of two thousand million",
         [&] { return damaged (swapText (header, "Devices: 2", "Devices: 2000000000")); },
         "\t### File reading FAILED! ###"},
        {"binary noise",
         [&]
         {
             return damaged (std::string ("\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10) +
                             std::string (5000, '\x90'));
         },
         "\t### File reading FAILED! ###"},
        {"empty file", [&] { return damaged ({}); }, "\t### File reading FAILED! ###"},
        {"FIFO", [&] { return fifo; }, "\t### File opening FAILED! ###"},
        {"folder",
         [&] { return temp.child ("folder.tyr").createDirectory() ? temp.child ("folder.tyr") : juce::File(); },
         nullptr},
        {"missing file", [&] { return temp.child ("missing.tyr"); }, nullptr},
    };

    for (const auto& c : cases)
    {
        LogCapture caseLogs;
        swap.calls.clear();

        EXPECT_FALSE (files.ReadSetup (c.make())) << c.name;
        EXPECT_EQ (swap.open.get(), good) << c.name;
        EXPECT_EQ (files.getCurrentSetupPath(), goodFile) << c.name;
        EXPECT_TRUE (files.isSetupLoaded()) << c.name;
        EXPECT_TRUE (swap.ready) << c.name;
        EXPECT_EQ (settings.getValue ("lastUsedSetup"), goodFile.getFullPathName()) << c.name;
        EXPECT_EQ (recent.getListFile().loadFileAsString(), recentBefore) << c.name;
        EXPECT_EQ (swap.calls, std::vector<std::string>{"ended"}) << c.name;
        EXPECT_EQ (std::count (swap.calls.begin(), swap.calls.end(), "swap"), 0) << c.name;

        if (c.failureLine != nullptr)
        {
            EXPECT_EQ (caseLogs.count (c.failureLine), 1) << c.name;
            EXPECT_EQ (caseLogs.count ("ReadSetup END"), 1) << c.name;
        }
        else
        {
            EXPECT_EQ (caseLogs.getLines(), juce::StringArray ("ReadSetup START")) << c.name;
        }
    }

    // Shutdown writes the open setup back: the good file reads back the same.
    ASSERT_TRUE (files.writeBackToCurrentPath (*swap.open));
    EXPECT_EQ (bytesOf (goodFile), goodBytes);
}

TEST_F (SetupFilesTest, AGridSizeOutsideTheGridIsBroughtIntoItsRange)
{
    struct Case
    {
        const char* read;
        int kept;
    };

    const auto golden = bytesOf (juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr"));

    for (const auto& c : {Case{"99999999999999999999", 7}, Case{"2147483647", 7}, Case{"8", 7}, Case{"0", 1},
                          Case{"-3", 1}, Case{"-99999999999999999999", 1}, Case{"1", 1}, Case{"5", 5}, Case{"7", 7}})
    {
        const auto file = damaged (swapText (golden, "GridSize: 7", std::string ("GridSize: ") + c.read));
        ASSERT_TRUE (files.ReadSetup (file)) << c.read;
        EXPECT_EQ (swap.open->getGridSize(), c.kept) << c.read;
    }
}

TEST_F (SetupFilesTest, AFileAboveTheSizeLimitIsRefusedUnread)
{
    openGoodSetup();
    const auto big = temp.child ("big.tyr");
    {
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.setPosition (SetupFiles::maxSetupFileBytes));
        out.writeByte (0);
    }

    EXPECT_FALSE (files.ReadSetup (big));
    EXPECT_EQ (logs.count ("\t### File opening FAILED! ###"), 1);
    EXPECT_TRUE (sleeper.getPauses().empty()); // neither read paused
}

TEST_F (SetupFilesTest, AFailedSaveKeepsTheOldFile)
{
    openGoodSetup();
    const auto goodFile = setupFile ("A.tyr");
    const auto goodBytes = bytesOf (goodFile);
    swap.open->getSettings().setupName = "changed";

    {
        FilePermissionsObeyed obeyed; // the superuser too
        ASSERT_TRUE (obeyed.isObeyed());
        ASSERT_TRUE (goodFile.getParentDirectory().setReadOnly (true));
        EXPECT_FALSE (files.WriteSetup (*swap.open, goodFile, false));
        goodFile.getParentDirectory().setReadOnly (false);
        EXPECT_EQ (bytesOf (goodFile), goodBytes);
        EXPECT_EQ (logs.count ("\tFailed to open file for writing: " + goodFile.getFullPathName()), 1);
    }

    // A folder that does not exist: nothing changed, the setup keeps its file.
    const auto nowhere = temp.child ("nowhere/B.tyr");
    files.setSetupLoaded (false);
    EXPECT_FALSE (files.WriteSetup (*swap.open, nowhere, false));
    EXPECT_EQ (files.getCurrentSetupPath(), goodFile);
    EXPECT_FALSE (files.isSetupLoaded());
    EXPECT_EQ (settings.getValue ("lastUsedSetup"), goodFile.getFullPathName());
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
    EXPECT_FALSE (files.WriteSetup (*swap.open, juce::File(), false));
}

TEST_F (SetupFilesTest, SaveAsTakesTheDataFolderAlong)
{
    openGoodSetup();
    const auto oldData = setupFile ("_A");
    oldData.getChildFile ("Stereo/roomfit.txt").create();
    oldData.getChildFile ("Stereo/roomfit.txt").replaceWithText ("result");

    // Same name: nothing copied.
    ASSERT_TRUE (files.WriteSetup (*swap.open, setupFile ("A.tyr"), true));
    EXPECT_EQ (
        logs.count ("\tDuplicating data folder: " + oldData.getFullPathName() + " to " + oldData.getFullPathName()), 1);

    // A new name with blanks around the base name: trimmed, data folder copied, old one kept.
    const auto requested = temp.child ("elsewhere").getChildFile ("  New Room .tyr");
    requested.getParentDirectory().createDirectory();
    ASSERT_TRUE (files.WriteSetup (*swap.open, requested, true));

    const auto written = temp.child ("elsewhere/New Room.tyr");
    EXPECT_EQ (files.getCurrentSetupPath(), written);
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (temp.child ("elsewhere/_New Room/Stereo/roomfit.txt").loadFileAsString(), "result");
    EXPECT_TRUE (oldData.getChildFile ("Stereo/roomfit.txt").existsAsFile());
    juce::String newest;
    EXPECT_TRUE (recent.hasRecentFile (0, newest));
    EXPECT_EQ (newest, written.getFullPathName());
}

// A Save As that fails, at the data folder or at the file, leaves the setup under the name it had:
// a later save (the one at shutdown) writes the file it was read from, and no data folder of the
// file that was never written is left behind.
TEST_F (SetupFilesTest, AFailedSaveAsKeepsTheSetupsNameAndLeavesNoDataFolder)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool newDataFolderIsOurs; // the "_B" there afterwards is what the case put there
    };

    const Case cases[] = {
        {"the target is a folder", [this] { setupFile ("B.tyr").createDirectory(); }, false},
        {"the data folder's name is a file's", [this] { setupFile ("_B").replaceWithText ("a file of the user"); },
         true},
        {"the setup files' folder is read-only",
         [this] { ASSERT_TRUE (folders.getSetupFilesFolder().setReadOnly (true)); }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilePermissionsObeyed obeyed; // the superuser too: a read-only folder refuses the save
        ASSERT_TRUE (obeyed.isObeyed());
        openGoodSetup();
        const auto goodFile = setupFile ("A.tyr");
        setupFile ("_A/Stereo/roomfit.txt").create();
        c.arrange();
        const int writtenBefore = logs.count ("\tWriting completed.");

        EXPECT_FALSE (files.WriteSetup (*swap.open, setupFile ("B.tyr"), true));
        folders.getSetupFilesFolder().setReadOnly (false);

        EXPECT_EQ (files.getCurrentSetupPath(), goodFile);
        EXPECT_EQ (settings.getValue ("lastUsedSetup"), goodFile.getFullPathName());
        juce::String newest;
        EXPECT_TRUE (recent.hasRecentFile (0, newest));
        EXPECT_EQ (newest, goodFile.getFullPathName());
        EXPECT_FALSE (setupFile ("B.tyr").existsAsFile());
        EXPECT_EQ (setupFile ("_B").exists(), c.newDataFolderIsOurs) << "no data folder without its file";
        EXPECT_EQ (logs.count ("\tWriting completed."), writtenBefore);

        // The quit's save goes to the setup's own file.
        swap.open->getSettings().setupName = "after the failed save";
        ASSERT_TRUE (files.writeBackToCurrentPath (*swap.open));
        EXPECT_NE (bytesOf (goodFile).find ("Setup_Name: after the failed save\r\n"), std::string::npos);
        EXPECT_FALSE (setupFile ("B.tyr").existsAsFile());

        setupFile ("B.tyr").deleteRecursively();
        setupFile ("_B").deleteRecursively();
    }
}

TEST_F (SetupFilesTest, DataFolderPaths)
{
    struct Case
    {
        const char* file;
        const char* dataFolder;
    };

    for (const auto& c : {Case{"/s/Studio.tyr", "/s/_Studio"}, Case{"/s/Studio", "/s/_Studio"},
                          Case{"/s/my.setup.tyr", "/s/_my.setup"}, Case{"/s/ Room .tyr", "/s/_ Room "},
                          Case{"/s/Room 1.2", "/s/_Room 1.2"}, Case{"/s/Room 1.3.tyr", "/s/_Room 1.3"}})
        EXPECT_EQ (SetupFiles::getDataFolderOfSetupFile (juce::File (c.file)), juce::File (c.dataFolder)) << c.file;

    EXPECT_EQ (SetupFiles::getDataFolderOfSetupFile ({}), juce::File());
    EXPECT_EQ (files.getSetupFolder(), juce::File());

    auto setup = makeSetup ({"Q201A"}, {"Stereo", "../../x", "Mo/vie"});
    EXPECT_EQ (files.getActiveGroupDataFolder (*setup), juce::File()); // no current path

    files.setCurrentSetupPath (juce::File ("/s/ Room .tyr"));
    EXPECT_EQ (files.getSetupFolder(), juce::File ("/s"));
    EXPECT_EQ (files.getActiveGroupDataFolder (*setup), juce::File ("/s/_ Room /Stereo")); // not trimmed

    // A group whose name is no valid folder name has no folder (it would lead out of the data
    // folder, or share one with another group's name once made legal).
    for (const int number : {2, 3})
    {
        setup->setActiveGroupNumber (number);
        EXPECT_EQ (files.getActiveGroupDataFolder (*setup), juce::File()) << number;
    }
}

TEST_F (SetupFilesTest, CopyDirectoryCopiesTheTreeWithoutFollowingFolderLinks)
{
    const auto from = temp.child ("from");
    from.getChildFile ("a.txt").create();
    from.getChildFile ("a.txt").replaceWithText ("new a");
    from.getChildFile ("sub/b.txt").create();
    from.getChildFile ("sub/loop").getParentDirectory().createDirectory();
    ASSERT_TRUE (from.createSymbolicLink (from.getChildFile ("sub/loop"), true));

    const auto to = temp.child ("to");
    to.getChildFile ("a.txt").create();
    to.getChildFile ("a.txt").replaceWithText ("old a");
    to.getChildFile ("kept.txt").create();

    EXPECT_TRUE (SetupFiles::copyDirectory (from, to));
    EXPECT_EQ (to.getChildFile ("a.txt").loadFileAsString(), "new a");
    EXPECT_TRUE (to.getChildFile ("sub/b.txt").existsAsFile());
    EXPECT_TRUE (to.getChildFile ("kept.txt").existsAsFile());
    EXPECT_FALSE (to.getChildFile ("sub/loop").exists());

    EXPECT_FALSE (SetupFiles::copyDirectory ({}, to));
    EXPECT_FALSE (SetupFiles::copyDirectory (temp.child ("none"), to));
    EXPECT_FALSE (SetupFiles::copyDirectory (from, from.getChildFile ("inside")));
}

// A data folder may hold what is no file of ours: a link to a device that never ends, a FIFO whose
// opening blocks until someone writes into it, a link to a file elsewhere. Save As copies the
// regular files only, as the setup's archive takes them, opens nothing else and logs what it left.
TEST_F (SetupFilesTest, SaveAsCopiesTheRegularFilesOfTheDataFolderOnly)
{
    openGoodSetup();
    const auto data = setupFile ("_A");
    data.getChildFile ("Stereo/roomfit.txt").create();
    data.getChildFile ("Stereo/roomfit.txt").replaceWithText ("result");
    const auto outside = temp.child ("elsewhere/private.txt");
    outside.create();
    outside.replaceWithText ("not of this setup");

    const auto fifo = data.getChildFile ("fifo.wav");
    FifoWriter fifoWriter (fifo);
    ASSERT_TRUE (fifoWriter.wasMade());
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (data.getChildFile ("null.wav"), true));
    ASSERT_TRUE (outside.createSymbolicLink (data.getChildFile ("Stereo/private.txt"), true));
    const juce::File skipped[] = {data.getChildFile ("Stereo/private.txt"), fifo, data.getChildFile ("null.wav")};

    const bool saved = files.WriteSetup (*swap.open, setupFile ("B.tyr"), true);
    const bool openedBySave = fifoWriter.release();

    EXPECT_TRUE (saved);
    EXPECT_FALSE (openedBySave) << "the FIFO was opened";
    EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("B.tyr"));
    EXPECT_EQ (setupFile ("_B/Stereo/roomfit.txt").loadFileAsString(), "result");

    for (const auto& entry : skipped)
    {
        const auto copy = setupFile ("_B").getChildFile (entry.getRelativePathFrom (data));
        EXPECT_FALSE (copy.exists() || copy.isSymbolicLink()) << copy.getFullPathName();
        EXPECT_EQ (logs.count ("\tNot copied, no regular file: " + entry.getFullPathName()), 1)
            << entry.getFullPathName();
    }

    EXPECT_EQ (outside.loadFileAsString(), "not of this setup");
}

TEST_F (SetupFilesTest, ReadFirstLine)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* expected;
    };

    const Case cases[] = {
        {"CR LF", "Done\r\nmore", "Done"},
        {"LF", "Done\nmore", "Done"},
        {"CR", "Done\rmore", "Done"},
        {"no line end", "Done", "Done"},
        {"empty first line", "\r\nlater text", ""},
        {"empty file", "", ""},
        {"invalid UTF-8", "Fertig \xe4", "Fertig \xc3\xa4"},
    };

    for (const auto& c : cases)
    {
        const auto file = temp.child ("result.txt");
        writeBytes (file, c.bytes);
        EXPECT_EQ (SetupFiles::readFirstLine (file), juce::String::fromUTF8 (c.expected)) << c.name;
    }

    EXPECT_EQ (SetupFiles::readFirstLine ({}), "");
    EXPECT_EQ (SetupFiles::readFirstLine (temp.child ("missing.txt")), "");
    EXPECT_EQ (SetupFiles::readFirstLine (temp.get()), "");
}

/** A setup read in part from a damaged file is open, and the file stays as it is until the user
    saves; the user's save keeps the original beside it. */
TEST_F (SetupFilesTest, ASetupReadInPartIsWrittenOverItsFileOnlyByTheUsersSave)
{
    openGoodSetup();
    const auto goodBytes = bytesOf (setupFile ("A.tyr"));
    const auto damagedBytes = swapText (goodBytes, "Volume: -90", "Volume: abc");
    const auto file = damaged (damagedBytes);

    ASSERT_TRUE (files.ReadSetup (file));
    EXPECT_TRUE (files.isReadInPart());
    EXPECT_EQ (files.getCurrentSetupPath(), file);
    ASSERT_EQ (files.getReadDamage().size(), 1);
    EXPECT_TRUE (files.getReadDamage()[0].contains ("\"Volume\"")) << files.getReadDamage()[0];
    auto& opened = *swap.open;
    EXPECT_EQ (opened.getVolume(), -90.0f);

    // Every write-back without the user's word (shutdown, before another setup, a page) leaves it.
    opened.getSettings().setupName = "changed";
    EXPECT_TRUE (files.writeBackToCurrentPath (opened));
    EXPECT_TRUE (files.WriteSetup (opened, file, false));
    EXPECT_EQ (bytesOf (file), damagedBytes);
    EXPECT_FALSE (file.getSiblingFile ("B.tyr.damaged").exists());

    // The user's save writes it, the original kept beside it; then the setup is the file's again.
    ASSERT_TRUE (files.saveByUser (opened, file, false));
    const auto kept = file.getSiblingFile ("B.tyr.damaged");
    EXPECT_EQ (bytesOf (kept), damagedBytes);
    EXPECT_NE (bytesOf (file).find ("Setup_Name: changed\r\n"), std::string::npos);
    EXPECT_FALSE (files.isReadInPart());

    opened.getSettings().setupName = "again";
    EXPECT_TRUE (files.writeBackToCurrentPath (opened));
    EXPECT_NE (bytesOf (file).find ("Setup_Name: again\r\n"), std::string::npos);
    EXPECT_EQ (bytesOf (kept), damagedBytes) << "kept once";
    EXPECT_FALSE (kept.getSiblingFile ("B.tyr(2).damaged").exists());

    // A clean read of another file is not read in part.
    ASSERT_TRUE (files.ReadSetup (setupFile ("A.tyr")));
    EXPECT_FALSE (files.isReadInPart());
    EXPECT_TRUE (files.getReadDamage().isEmpty());
}

TEST_F (SetupFilesTest, AFileThatDidNotReadIsKeptWhenTheUserSavesOverIt)
{
    auto* good = openGoodSetup();
    const auto goodBytes = bytesOf (setupFile ("A.tyr"));
    const auto damagedBytes = swapText (goodBytes, "Devices: 2", "Devices: 1e999");
    const auto file = damaged (damagedBytes);

    EXPECT_FALSE (files.ReadSetup (file));
    EXPECT_EQ (swap.open.get(), good);
    EXPECT_TRUE (files.getReadDamage().joinIntoString (" ").contains ("The header counts 1 devices"))
        << files.getReadDamage().joinIntoString (" ");

    // Saved over by the user (Save As under its name): the original is kept first.
    ASSERT_TRUE (files.saveByUser (*good, file, false));
    EXPECT_EQ (bytesOf (file.getSiblingFile ("B.tyr.damaged")), damagedBytes);
    EXPECT_EQ (files.getCurrentSetupPath(), file);

    // A file already kept under that name is not replaced: the next free name is taken.
    writeBytes (file, damagedBytes);
    EXPECT_FALSE (files.ReadSetup (file));
    ASSERT_TRUE (files.saveByUser (*good, file, false));
    EXPECT_EQ (bytesOf (file.getSiblingFile ("B.tyr(2).damaged")), damagedBytes);

    // Where the original cannot be kept, nothing is saved over it (a folder that is read-only).
    {
        FilePermissionsObeyed obeyed; // the superuser too
        ASSERT_TRUE (obeyed.isObeyed());
        writeBytes (file, damagedBytes);
        EXPECT_FALSE (files.ReadSetup (file));
        const auto folder = file.getParentDirectory();
        ASSERT_TRUE (folder.setReadOnly (true));
        EXPECT_FALSE (files.saveByUser (*good, file, false));
        folder.setReadOnly (false);
        EXPECT_EQ (bytesOf (file), damagedBytes);
    }
}

TEST_F (SetupFilesTest, LastUsedSetupOpensAtStartAndShutdownWritesItBack)
{
    EXPECT_FALSE (files.openLastUsedSetup());
    EXPECT_FALSE (files.writeBackToCurrentPath (*swap.open)); // no path yet

    openGoodSetup();
    const auto goodFile = setupFile ("A.tyr");

    // The next start: a fresh controller finds the setup through "lastUsedSetup".
    RecordingSetupSwap nextSwap;
    RecentFiles nextRecent (folders.getSystemFolder(), settings);
    EXPECT_TRUE (nextRecent.loadRecentFiles());
    SetupFiles next (SetupFiles::Services{nextSwap, nextRecent, clock, sleeper, nullptr, nullptr, "4.2.2",
                                          folders.getSetupFilesFolder()});

    ASSERT_TRUE (next.openLastUsedSetup());
    EXPECT_EQ (next.getCurrentSetupPath(), goodFile);
    EXPECT_EQ (nextSwap.open->getGroupName (1), "Stereo");

    nextSwap.open->getSettings().setupName = "renamed";
    ASSERT_TRUE (next.writeBackToCurrentPath (*nextSwap.open));
    EXPECT_NE (bytesOf (goodFile).find ("Setup_Name: renamed\r\n"), std::string::npos);
}

/** The program's read (readSetupOn) on a runner of its own registry, its answer awaited on the
    message thread. */
class SetupReadOnARunnerTest : public SetupFilesTest
{
protected:
    /** Starts the read; the answer, once it came, in `answer`. */
    void startRead (const juce::File& file, bool alwaysCopy = false)
    {
        files.readSetupOn (runner, file, alwaysCopy,
                           [this] (bool read)
                           {
                               answer = read;
                               answeredOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                           });
    }

    /** Turns the message loop until what the runner posted so far has been handled. */
    void handlePosted()
    {
        ASSERT_TRUE (runner.waitUntilIdle (20000));
        bool marker = false;
        juce::MessageManager::callAsync ([&marker] { marker = true; });
        ASSERT_TRUE (turnMessageLoopUntil ([&marker] { return marker; }));
    }

    JobRegistry registry;
    JobRunner runner{"Setup reads test", 1, registry};
    std::optional<bool> answer;
    bool answeredOnMessageThread = false;
};

// The file's bytes and the setup made from them come on a worker: the message thread never waits
// for a folder that answers slowly. The read setup is put in place, and the caller told, on the
// message thread, with the result, the damage and the log lines of the read made on the spot.
TEST_F (SetupReadOnARunnerTest, TheFileIsReadOffTheMessageThreadAndOpenedOnIt)
{
    auto setup = makeSetup ({"Q201A", "Q401A"}, {"Stereo", "Movie"});
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("A.tyr"), false));
    const auto goodBytes = bytesOf (setupFile ("A.tyr"));

    struct Case
    {
        const char* name;
        std::string bytes; // empty: no file
        bool opens;
    };

    const Case cases[] = {
        {"good", goodBytes, true},
        {"read in part", swapText (goodBytes, "Volume: -90", "Volume: abc"), true},
        {"damaged", goodBytes.substr (0, goodBytes.find ("Header_End")), false},
        {"missing", {}, false},
    };

    for (const auto& c : cases)
    {
        const auto file = setupFile (juce::String (c.name) + ".tyr");
        if (!c.bytes.empty())
            writeBytes (file, c.bytes);

        // The read made on the spot, as the measure.
        swap.calls.clear();
        LogCapture direct;
        const bool directResult = files.ReadSetup (file);
        const auto directDamage = files.getReadDamage();
        const auto directCalls = swap.calls;
        ASSERT_EQ (directResult, c.opens) << c.name;

        swap.calls.clear();
        files.setCurrentSetupPath (setupFile ("A.tyr"));
        answer.reset();
        LogCapture log;
        startRead (file);
        EXPECT_FALSE (answer.has_value()) << c.name << ": answered before the message loop turned";
        ASSERT_TRUE (turnMessageLoopUntil ([this] { return answer.has_value(); })) << c.name;

        EXPECT_EQ (*answer, c.opens) << c.name;
        EXPECT_TRUE (answeredOnMessageThread) << c.name;
        EXPECT_EQ (files.getReadDamage(), directDamage) << c.name;
        EXPECT_EQ (swap.calls, directCalls) << c.name;
        EXPECT_EQ (files.getCurrentSetupPath(), c.opens ? file : setupFile ("A.tyr")) << c.name;
        EXPECT_EQ (log.getLines(), direct.getLines()) << c.name;
        EXPECT_EQ (log.onMessageThread ("ReadSetup START"), std::optional<bool> (false)) << c.name;

        if (!c.bytes.empty())
        {
            EXPECT_EQ (log.onMessageThread ("\tOpening " + file.getFullPathName()), std::optional<bool> (false))
                << c.name << ": the file was read on the message thread";
        }

        if (c.opens)
        {
            EXPECT_EQ (log.onMessageThread ("ReadSetup END"), std::optional<bool> (true)) << c.name;
        }
    }
}

// A quit asks every job to end: a read it finds waiting never reads, and one whose answer has not
// been handled yet opens nothing and tells nobody, whatever it read.
TEST_F (SetupReadOnARunnerTest, AReadDuringAQuitOpensNothing)
{
    auto setup = makeSetup ({"Q201A"}, {"Stereo"});
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("A.tyr"), false));
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("B.tyr"), false));
    const auto listBefore = recent.getListFile().loadFileAsString();

    for (const bool quitBeforeTheReadBegan : {true, false})
    {
        swap.calls.clear();
        answer.reset();
        juce::WaitableEvent diskAnswers;
        runner.run ("A disk that does not answer yet", [&diskAnswers] (RunnerJob&) { diskAnswers.wait (20000); });
        startRead (setupFile ("A.tyr"));

        if (quitBeforeTheReadBegan)
            registry.stopAll();

        diskAnswers.signal();
        ASSERT_TRUE (runner.waitUntilIdle (20000));

        if (!quitBeforeTheReadBegan)
            registry.stopAll();

        handlePosted();
        EXPECT_FALSE (answer.has_value()) << quitBeforeTheReadBegan;
        EXPECT_TRUE (swap.calls.empty()) << quitBeforeTheReadBegan;
        EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("B.tyr")) << quitBeforeTheReadBegan;
        EXPECT_EQ (settings.getValue ("lastUsedSetup"), setupFile ("B.tyr").getFullPathName());
        EXPECT_EQ (recent.getListFile().loadFileAsString(), listBefore);
    }
}

// The user may choose a second file while the first one's folder is slow: the file chosen last is
// the one that stays open, whichever read ends first; the other opens nothing and tells nobody.
TEST_F (SetupReadOnARunnerTest, TheFileChosenLastStaysOpenWhicheverReadEndsFirst)
{
    auto setup = makeSetup ({"Q201A"}, {"Stereo"});
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("A.tyr"), false));
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("B.tyr"), false));
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Before.tyr"), false));

    JobRunner fast ("Setup reads test, fast folder", 1, registry);

    for (const bool firstEndsFirst : {false, true})
    {
        juce::WaitableEvent folderA, folderB;
        runner.run ("A folder that does not answer yet", [&folderA] (RunnerJob&) { folderA.wait (20000); });
        fast.run ("A folder that does not answer yet", [&folderB] (RunnerJob&) { folderB.wait (20000); });
        std::vector<juce::String> answers;
        const auto note = [&answers] (const char* name)
        { return [&answers, name] (bool) { answers.push_back (name); }; };
        const auto answered = [&answers] (const char* name) {
            return turnMessageLoopUntil ([&answers, name]
                                         { return std::count (answers.begin(), answers.end(), name) == 1; });
        };

        files.readSetupOn (runner, setupFile ("A.tyr"), false, note ("A"));
        files.readSetupOn (fast, setupFile ("B.tyr"), false, note ("B"));

        if (firstEndsFirst)
        {
            folderA.signal();
            ASSERT_TRUE (answered ("A"));
            folderB.signal();
            ASSERT_TRUE (answered ("B"));
        }
        else
        {
            folderB.signal();
            ASSERT_TRUE (answered ("B"));
            folderA.signal();
            handlePosted();
        }

        EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("B.tyr")) << firstEndsFirst;
        const std::vector<juce::String> expected =
            firstEndsFirst ? std::vector<juce::String>{"A", "B"} : std::vector<juce::String>{"B"};
        EXPECT_EQ (answers, expected) << firstEndsFirst;
        EXPECT_EQ (settings.getValue ("lastUsedSetup"), setupFile ("B.tyr").getFullPathName());
        files.setCurrentSetupPath (setupFile ("Before.tyr"));
    }
}

// The older-version import's read also runs on the worker; its copy is saved in the setup-files
// folder as importCopy saves it.
TEST_F (SetupReadOnARunnerTest, AnImportReadOnTheWorkerSavesItsCopy)
{
    auto setup = makeSetup ({"Q201A"}, {"Stereo"});
    const auto elsewhere = temp.child ("elsewhere/Imported.tyr");
    elsewhere.getParentDirectory().createDirectory();
    ASSERT_TRUE (files.WriteSetup (*setup, elsewhere, false));

    startRead (elsewhere, true);
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return answer.has_value(); }));
    EXPECT_TRUE (*answer);
    EXPECT_TRUE (setupFile ("Imported.tyr").existsAsFile());
    EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("Imported.tyr"));
}

} // namespace
