// The calibration folder between calibrations and its file operations.

#include "setup/CalibrationFolder.h"
#include "support/SetupFilesFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Runs the calibration folder's operations on real files. SetupFilesFixture supplies the temporary
// folder, the application's paths, the setup files and the log; as a base class it is built before
// calibrationFolder, which is constructed from them. Most tests fill the folder, run one operation
// and compare the names, bytes or log lines that result.
class CalibrationFolderTest : public ::testing::Test, public SetupFilesFixture
{
protected:
    /** A calibration folder as a calibration leaves it: every kind of file in mixed case, the
        optimiser's program and libraries, and a sub-folder. */
    void fillCalibrationFolder() const
    {
        // Each file contains its own name, so a later read shows which file arrived where. "wav"
        // has no extension and the files in "sub" lie one level down: both must survive clearing
        // by "*.wav".
        for (const auto* name : {"1001.wav", "1002.WAV", "1001.gra", "1001.grr", "1001.grs", "1001.Gtd", "1001.tt",
                                 "roomopt.txt", "toroomfit.json", "Roomopt.MAT", "cloud.zip", "Roomopt.exe",
                                 "libfftw.dll", "notes.doc", "wav", "sub/1003.wav", "sub/x.txt"})
            writeBytes (calibration().getChildFile (name), name);
    }

    juce::File calibration() const { return folders.getCalibrationFolder(); }

    /** The names left in the folder (not the deployed tools of the fixture), sorted. */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (file.getRelativePathFrom (folder));

        // The sort is case-sensitive, so an expected list has to be sorted in the same way before
        // it is compared.
        names.sort (false);
        return names;
    }

    CalibrationFolder calibrationFolder{folders.getCalibrationFolder(), folders.getInstalledToolsFolder(), files};
};

TEST_F (CalibrationFolderTest, FileSetsTouchOnlyTheirFilesDirectlyInTheFolder)
{
    struct Case
    {
        const char* operation;
        std::function<void (CalibrationFolder&)> run;
        juce::StringArray left;
    };

    // Neither set contains the other: the calibration files include cloud.zip but not Roomopt.MAT
    // or toroomfit.json, and with the measurement files it is the other way round. Only both calls
    // together clear all three.
    const Case cases[] = {
        {"deleteCalibrationFiles",
         [] (CalibrationFolder& c) { c.deleteCalibrationFiles(); },
         {"libfftw.dll", "notes.doc", "Roomopt.exe", "Roomopt.MAT", "sub", "sub/1003.wav", "sub/x.txt",
          "toroomfit.json", "wav"}},
        {"deleteMeasurementFiles",
         [] (CalibrationFolder& c) { c.deleteMeasurementFiles(); },
         {"cloud.zip", "libfftw.dll", "notes.doc", "Roomopt.exe", "sub", "sub/1003.wav", "sub/x.txt", "wav"}},
        {"both, as a calibration starts",
         [] (CalibrationFolder& c)
         {
             c.deleteCalibrationFiles();
             c.deleteMeasurementFiles();
         },
         {"libfftw.dll", "notes.doc", "Roomopt.exe", "sub", "sub/1003.wav", "sub/x.txt", "wav"}},
    };

    for (const auto& c : cases)
    {
        // Every case starts from a full folder; otherwise the deletions of the case before would
        // hide a file that this one fails to delete.
        calibration().deleteRecursively();
        fillCalibrationFolder();
        c.run (calibrationFolder);
        // A copy, as the table is const and sorting changes the array.
        auto expected = c.left;
        expected.sort (false);
        EXPECT_EQ (namesIn (calibration()).joinIntoString (" "), expected.joinIntoString (" ")) << c.operation;
    }
}

TEST_F (CalibrationFolderTest, MeasurementClearingResetsThePairFlagsCalibrationClearingKeepsThem)
{
    calibrationFolder.setPairWritten ("1001", true);
    // Adds to the flags already there: 1001 from the line above stays set. 3003 is recorded as not
    // written and 4004 is not recorded at all; both read as false.
    calibrationFolder.markPairsWritten ({{"2002", true}, {"3003", false}});
    calibrationFolder.deleteCalibrationFiles();
    EXPECT_TRUE (calibrationFolder.isPairWritten ("1001"));
    EXPECT_TRUE (calibrationFolder.isPairWritten ("2002"));
    EXPECT_FALSE (calibrationFolder.isPairWritten ("3003"));
    EXPECT_FALSE (calibrationFolder.isPairWritten ("4004"));

    calibrationFolder.deleteMeasurementFiles();
    // The entries themselves are removed, not just set to false.
    EXPECT_TRUE (calibrationFolder.getPairFlags().empty());
    EXPECT_FALSE (calibrationFolder.isPairWritten ("1001"));
}

TEST_F (CalibrationFolderTest, DeletingTheMeasurementFilesDeploysTheToolsAgain)
{
    // The optimiser's data file matches "*.mat": it is back at once, not only at the next start.
    const auto installed = folders.getInstalledToolsFolder();
    writeBytes (installed.getChildFile ("roomopt.exe"), "room optimiser");
    writeBytes (installed.getChildFile ("_SystemLoopback.mat"), "loopback");
    // Deployment is not limited to programs: a text file among the installed tools comes back too.
    writeBytes (installed.getChildFile ("readme.txt"), "installed notes");
    folders.createApplicationFolders ("4.2.2");
    fillCalibrationFolder();

    calibrationFolder.deleteMeasurementFiles();

    EXPECT_EQ (bytesOf (calibration().getChildFile ("_SystemLoopback.mat")), "loopback");
    EXPECT_EQ (bytesOf (calibration().getChildFile ("readme.txt")), "installed notes");
    // The filled-in "Roomopt.exe" differs in case and is a separate file on this system, so it has
    // not overwritten the deployed one.
    EXPECT_EQ (bytesOf (calibration().getChildFile ("roomopt.exe")), "room optimiser");
    EXPECT_FALSE (calibration().getChildFile ("Roomopt.MAT").exists()); // the measurement's own file is gone
    EXPECT_FALSE (calibration().getChildFile ("roomopt.txt").exists());
}

TEST_F (CalibrationFolderTest, RoomFitFilesGoIntoTheActiveGroupsDataFolder)
{
    auto setup = makeSetup ({"Q201A"}, {"Stereo", "Movie"});
    // The data folder takes its name from the setup's file, Studio.tyr giving "_Studio", so the
    // setup must be written before anything can be copied.
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Studio.tyr"), false));
    // Groups count from 1 here: 2 is "Movie".
    setup->setActiveGroupNumber (2);
    const auto group = setupFile ("_Studio/Movie");
    // One file that the copy must replace and, below, one that has no counterpart in the
    // calibration folder and must stay.
    writeBytes (group.getChildFile ("1001.tt"), "old");
    writeBytes (group.getChildFile ("earlier.gtd"), "earlier");
    fillCalibrationFolder();

    calibrationFolder.CopyRoomFitFiles (*setup);

    // Not copied are the .grr, .grs, .MAT, .zip, .exe, .dll and .doc files, the bare "wav" and the
    // sub-folder. "earlier.gtd" is listed because it was already there.
    juce::StringArray copied{"1001.gra", "1001.Gtd",    "1001.tt",     "1001.wav",
                             "1002.WAV", "earlier.gtd", "roomopt.txt", "toroomfit.json"};
    copied.sort (false);
    EXPECT_EQ (namesIn (group).joinIntoString (" "), copied.joinIntoString (" "));
    EXPECT_EQ (bytesOf (group.getChildFile ("1001.tt")), "1001.tt");
    // Only the active group gets a folder.
    EXPECT_FALSE (setupFile ("_Studio/Stereo").exists());
    EXPECT_EQ (logs.getLines().indexOf ("CopyRoomFitFiles START"), logs.getLines().indexOf ("WriteSetup END") + 1);
    EXPECT_EQ (logs.count ("\tCopy data from  " + calibration().getFullPathName() + " to " + group.getFullPathName()),
               1);
    EXPECT_EQ (logs.getLines().strings.getLast(), "CopyRoomFitFiles END");
}

TEST_F (CalibrationFolderTest, RoomFitFilesNeedASetupFileAndAGroupNameThatIsAFolderName)
{
    // Used as a path, this group name would lead out of the setup's data folder.
    auto setup = makeSetup ({"Q201A"}, {"../../Documents"});
    fillCalibrationFolder();

    calibrationFolder.CopyRoomFitFiles (*setup); // no setup file yet
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Studio.tyr"), false));
    // Lists the whole temporary folder, so a file written outside the data folder would show up as
    // well.
    const auto before = namesIn (temp.get());
    calibrationFolder.CopyRoomFitFiles (*setup);

    EXPECT_EQ (namesIn (temp.get()), before);
    // One line for each call, for different reasons: the first had no setup file, the second a
    // group name that is refused. Only the second also logs "gives no data folder".
    EXPECT_EQ (logs.count ("\tNo data folder for the active group: nothing copied."), 2);
    EXPECT_EQ (logs.count ("gives no data folder"), 1);
}

TEST_F (CalibrationFolderTest, AFolderThatCannotBeMadeIsLoggedAndTheCopiesFail)
{
    auto setup = makeSetup ({"Q201A"}, {"Stereo"});
    ASSERT_TRUE (files.WriteSetup (*setup, setupFile ("Studio.tyr"), false));
    // A plain file in the folder's place makes it impossible to create "_Studio/Stereo" below it.
    writeBytes (setupFile ("_Studio"), "a file where the data folder belongs");
    fillCalibrationFolder();

    calibrationFolder.CopyRoomFitFiles (*setup);

    EXPECT_EQ (logs.count ("\tCannot create directory: " + setupFile ("_Studio/Stereo").getFullPathName()), 1);
    EXPECT_EQ (bytesOf (setupFile ("_Studio")), "a file where the data folder belongs");
    // The copies are still tried after the folder has failed, and each failure is logged on its
    // own.
    EXPECT_GT (logs.count ("\tFailed to copy file copyFile()."), 0);
}

//==============================================================================
TEST_F (CalibrationFolderTest, CopyFileKeepsTheDestinationWhenItFails)
{
    const auto source = temp.child ("a/source.tt");
    const auto target = temp.child ("b/target.tt");
    writeBytes (target, "old target");

    EXPECT_FALSE (CalibrationFolder::copyFile (source, target)); // no source
    EXPECT_EQ (bytesOf (target), "old target");
    EXPECT_FALSE (CalibrationFolder::copyFile ({}, target));
    EXPECT_FALSE (CalibrationFolder::copyFile (temp.child ("a"), target)); // a folder is no file

    writeBytes (source, "new");
    // copyFile does not create the destination's folder; the caller has to do that first.
    EXPECT_FALSE (CalibrationFolder::copyFile (source, temp.child ("missing/target.tt")));
    EXPECT_GT (logs.count ("\tFailed to copy file copyFile()."), 0);

    EXPECT_TRUE (CalibrationFolder::copyFile (source, target));
    EXPECT_EQ (bytesOf (target), "new");
    EXPECT_EQ (temp.child ("b").getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
}

TEST_F (CalibrationFolderTest, CopyFileTreatsPathsAsOneOnlyWhenTheyNameOneFile)
{
    const auto upper = temp.child ("Room.TT");
    const auto lower = temp.child ("room.tt");
    writeBytes (upper, "upper");

    // Case differs: two files on this system, so the copy is made.
    EXPECT_TRUE (CalibrationFolder::copyFile (upper, lower));
    EXPECT_EQ (bytesOf (lower), "upper");

    // The same file under another name (a hard link, a link) is not copied onto itself.
    const auto hard = temp.child ("hard.tt");
    // Two names for one inode: comparing paths cannot tell that they are the same file.
    ASSERT_EQ (::link (upper.getFullPathName().toRawUTF8(), hard.getFullPathName().toRawUTF8()), 0);
    // Reports success without copying. Opening the file for writing while it is also the source
    // could empty it, which the check of the bytes below would show.
    EXPECT_TRUE (CalibrationFolder::copyFile (upper, hard));
    EXPECT_TRUE (CalibrationFolder::copyFile (upper, upper));
    EXPECT_EQ (bytesOf (upper), "upper");
}

TEST_F (CalibrationFolderTest, ALinkAtTheDestinationIsReplacedNotWrittenThrough)
{
    const auto outside = temp.child ("outside.tt");
    writeBytes (outside, "outside");
    const auto link = temp.child ("group/1001.tt");
    link.getParentDirectory().createDirectory();
    // The link points to a file outside the group's folder, so writing through it would change
    // that file.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto source = temp.child ("1001.tt");
    writeBytes (source, "calibrated");

    EXPECT_TRUE (CalibrationFolder::copyFile (source, link));
    // The name now belongs to an ordinary file with the new bytes, and the link's former target
    // keeps its own.
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (bytesOf (link), "calibrated");
    EXPECT_EQ (bytesOf (outside), "outside");
}

TEST_F (CalibrationFolderTest, CreateDirectoryIfMissing)
{
    const auto nested = temp.child ("x/y/z");
    EXPECT_TRUE (CalibrationFolder::createDirectoryIfMissing (nested));
    EXPECT_TRUE (nested.isDirectory());

    const auto file = temp.child ("file");
    writeBytes (file, "data");
    // Anything that already exists under the name counts as not missing, even a plain file. A
    // result of true therefore does not promise a folder.
    EXPECT_TRUE (CalibrationFolder::createDirectoryIfMissing (file));
    EXPECT_EQ (bytesOf (file), "data");

    // Nothing can be created below a plain file, so this is the case that fails and is logged.
    EXPECT_FALSE (CalibrationFolder::createDirectoryIfMissing (file.getChildFile ("below")));
    EXPECT_EQ (logs.count ("\tCannot create " + file.getChildFile ("below").getFullPathName() + " directory"), 1);
    EXPECT_FALSE (CalibrationFolder::createDirectoryIfMissing ({}));
}

TEST_F (CalibrationFolderTest, WildcardsMatchWithoutRegardToCase)
{
    fillCalibrationFolder();
    auto names = [this] (const juce::String& wildcard)
    {
        juce::StringArray found;
        for (const auto& f : CalibrationFolder::findMatchingFiles (calibration(), wildcard))
            found.add (f.getFileName());
        return found;
    };

    // The pattern's case does not matter in either direction: "*.wav" finds "1002.WAV" and "*.GTD"
    // finds "1001.Gtd". The comparison also fixes the order of the names.
    EXPECT_EQ (names ("*.wav"), juce::StringArray ({"1001.wav", "1002.WAV"}));
    EXPECT_EQ (names ("*.GTD"), juce::StringArray ({"1001.Gtd"}));
    EXPECT_TRUE (names ("*.wav").size() == 2 &&
                 CalibrationFolder::findMatchingFiles (temp.child ("none"), "*").isEmpty());
    // The two helpers answer differently when given a missing folder: the copy returns true, the
    // deletion false. Callers cannot read both results in the same way.
    EXPECT_TRUE (CalibrationFolder::copyFileWithExtension (calibration(), temp.child ("none"), "*.wav"));
    EXPECT_FALSE (CalibrationFolder::deleteFilesWithExtension (temp.child ("none"), "*.wav"));
}

TEST_F (CalibrationFolderTest, RoomOptIsInstalledOnlyAsAFile)
{
    const auto tools = folders.getInstalledToolsFolder();
    tools.deleteRecursively();
    EXPECT_FALSE (calibrationFolder.isRoomOptInstalled()); // no tools folder

    // A folder with the program's name must not pass for the program.
    tools.getChildFile ("Roomopt.exe").createDirectory();
    EXPECT_FALSE (calibrationFolder.isRoomOptInstalled());

    // deleteFile also removes an empty folder; with it gone, only the file written next can give
    // the positive answer.
    tools.getChildFile ("Roomopt.exe").deleteFile();
    // Written in capitals, so the name has to be matched without regard to case even where the
    // file system tells the two apart.
    writeBytes (tools.getChildFile ("ROOMOPT.EXE"), "MZ");
    EXPECT_TRUE (calibrationFolder.isRoomOptInstalled());
}
} // namespace
