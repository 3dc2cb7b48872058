/*
 * Clears the calibration folder by wildcard, copies its room-fit results into the active group's
 * data folder and remembers per serial whether a pair was written. Copying runs in two stages:
 * addCopy() checks each file and queues it in a batch, then commitCopies() completes the batch and
 * logs what failed, so a copy counts as done only after the commit. Listing and deleting both rest
 * on listRegularFiles(), which stays in the top level of a folder. The pair flags are shared
 * between threads and are reached under pairLock.
 */
#include "setup/CalibrationFolder.h"

#include "platform/FileKind.h"
#include "platform/FileReplacement.h"
#include "setup/ApplicationFolders.h"
#include "setup/SetupFiles.h"

#include <sys/stat.h>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** lstat: what stands at the path itself, a link not followed. */
bool statEntry (const juce::File& file, struct stat& info)
{
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

const juce::StringArray CalibrationFolder::measurementFiles{"*.wav", "*.gra", "*.grr", "*.grs", "*.gtd",
                                                            "*.mat", "*.tt",  "*.txt", "*.json"};
const juce::StringArray CalibrationFolder::calibrationFiles{"*.wav", "*.gra", "*.grr", "*.grs",
                                                            "*.gtd", "*.tt",  "*.txt", "*.zip"};
// No file name matches two of these patterns, so one run queues each listed file at most once.
const juce::StringArray CalibrationFolder::roomFitFiles{"*.tt", "*.gra", "*.wav", "*.gtd", "*.txt", "*.json"};

CalibrationFolder::CalibrationFolder (const juce::File& calibration, const juce::File& installedTools,
                                      const SetupFiles& setupFiles)
    : calibrationFolder (calibration), installedToolsFolder (installedTools), files (setupFiles)
{
}

//==============================================================================
void CalibrationFolder::deleteMeasurementFiles()
{
    {
        // The inner block frees the lock before the disk work, so a thread asking for a pair flag
        // does not wait for the deletion.
        const std::lock_guard<std::mutex> lock (pairLock);
        pairFlags.clear();
    }
    deleteFiles (measurementFiles);

    // "*.mat" and "*.txt" match the optimiser's data file and tools of its installation too: they
    // are deployed again at once rather than at the next start.
    ApplicationFolders::deployTools (installedToolsFolder, calibrationFolder);
}

// The pair flags stay as they are here, and so do "*.mat" and "*.json" files, which this list does
// not name.
void CalibrationFolder::deleteCalibrationFiles()
{
    deleteFiles (calibrationFiles);
}

void CalibrationFolder::deleteFiles (const juce::StringArray& wildcards) const
{
    for (const auto& wildcard : wildcards)
        deleteFilesWithExtension (calibrationFolder, wildcard);
}

void CalibrationFolder::CopyRoomFitFiles (const SystemSetup& setup)
{
    log ("CopyRoomFitFiles START");
    const auto dataFolder = SetupFiles::getDataFolderOfSetupFile (files.getCurrentSetupPath());
    const auto groupFolder = files.getActiveGroupDataFolder (setup);

    // An empty File stands for "no such folder". This is tested before anything is created, so the
    // early exit leaves the disk as it was.
    if (dataFolder == juce::File() || groupFolder == juce::File())
    {
        log ("\tNo data folder for the active group: nothing copied.");
        log ("CopyRoomFitFiles END");
        return;
    }

    // A folder that cannot be made is logged and the run goes on; the copies into it then report
    // their own failures.
    if (!createDirectoryIfMissing (dataFolder))
        log ("\tCannot create directory: " + dataFolder.getFullPathName());

    if (!createDirectoryIfMissing (groupFolder))
        log ("\tCannot create directory: " + groupFolder.getFullPathName());

    log ("\tCopy data from  " + calibrationFolder.getFullPathName() + " to " + groupFolder.getFullPathName());

    // One listing for all wildcards, one batch for all copies: their data synced in one pass, the
    // folder once.
    const auto listing = listRegularFiles (calibrationFolder);
    FileReplacement::Batch batch;

    for (const auto& wildcard : roomFitFiles)
        copyMatching (listing, wildcard, groupFolder, batch);

    commitCopies (batch);

    log ("CopyRoomFitFiles END");
}

bool CalibrationFolder::isRoomOptInstalled() const
{
    // A missing tools folder gives an empty list and so reads as not installed.
    return !findMatchingFiles (installedToolsFolder, roomOptProgram).isEmpty();
}

bool CalibrationFolder::isPairWritten (const juce::String& serialText) const
{
    const std::lock_guard<std::mutex> lock (pairLock);
    // Looked up with find(), so that asking about an unknown serial answers false without adding
    // an entry.
    const auto found = pairFlags.find (serialText);
    return found != pairFlags.end() && found->second;
}

void CalibrationFolder::setPairWritten (const juce::String& serialText, bool written)
{
    const std::lock_guard<std::mutex> lock (pairLock);
    pairFlags[serialText] = written;
}

CalibrationFolder::PairFlags CalibrationFolder::getPairFlags() const
{
    // The caller gets a copy made under the lock and can walk through it while other threads
    // change the flags.
    const std::lock_guard<std::mutex> lock (pairLock);
    return pairFlags;
}

// Merges in the true flags and never clears one: with A stored as true, the flags A false and B
// true leave both A and B true.
void CalibrationFolder::markPairsWritten (const PairFlags& flags)
{
    const std::lock_guard<std::mutex> lock (pairLock);

    for (const auto& [serialText, written] : flags)
        if (written)
            pairFlags[serialText] = true;
}

//==============================================================================
bool CalibrationFolder::createDirectoryIfMissing (const juce::File& path)
{
    struct stat info
    {
    };

    // Whatever stands at the path counts as present, a plain file or a dangling link included, so
    // true does not prove that it is a directory.
    if (path != juce::File() && statEntry (path, info))
        return true;

    if (path == juce::File() || !path.createDirectory())
    {
        log ("\tCannot create " + path.getFullPathName() + " directory");
        return false;
    }

    return true;
}

// The result is true whatever became of the copies; their failures show in the log alone.
bool CalibrationFolder::copyFileWithExtension (const juce::File& fromFolder, const juce::File& toFolder,
                                               const juce::String& wildcard)
{
    FileReplacement::Batch batch;
    copyMatching (listRegularFiles (fromFolder), wildcard, toFolder, batch);
    commitCopies (batch);
    return true;
}

void CalibrationFolder::copyMatching (const juce::Array<juce::File>& listing, const juce::String& wildcard,
                                      const juce::File& toFolder, FileReplacement::Batch& batch)
{
    // Case is ignored, so "A.WAV" matches "*.wav"; the copy keeps the source's spelling.
    for (const auto& source : listing)
        if (source.getFileName().matchesWildcard (wildcard, true))
            addCopy (source, toFolder.getChildFile (source.getFileName()), batch);
}

// Returns the copies that succeeded. Of three, with one refused by addCopy() and one failing in
// the commit, 2 - 1 = 1 is returned. A file copied onto itself counts as added but never enters
// the batch, so the commit cannot subtract it.
int CalibrationFolder::copyFiles (const std::vector<FileCopy>& copies)
{
    FileReplacement::Batch batch;
    int added = 0;

    for (const auto& copy : copies)
        added += addCopy (copy.from, copy.to, batch) ? 1 : 0;

    return added - commitCopies (batch);
}

int CalibrationFolder::commitCopies (FileReplacement::Batch& batch)
{
    const auto failures = batch.commit();

    for (const auto& failure : failures)
        logFailedCopy (failure.error);

    return static_cast<int> (failures.size());
}

void CalibrationFolder::logFailedCopy (const juce::String& error)
{
    log ("\tFailed to copy file copyFile(). (" + error + ")");
}

// False means that the folder does not exist. True covers a folder without a match and files that
// could not be deleted.
bool CalibrationFolder::deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard)
{
    if (!folder.isDirectory())
        return false;

    // The list is complete before the first deletion, so no directory is being iterated while its
    // entries vanish.
    for (const auto& file : findMatchingFiles (folder, wildcard))
        file.deleteFile();

    return true;
}

bool CalibrationFolder::copyFile (const juce::File& from, const juce::File& to)
{
    return copyFiles ({{from, to}}) == 1;
}

bool CalibrationFolder::addCopy (const juce::File& from, const juce::File& to, FileReplacement::Batch& batch)
{
    // This test must come before the link is removed below: a target that is a link to the source
    // itself is recognised here and stays.
    if (isSameFile (from, to))
        return true; // nothing to copy: counted as copied, and the batch has nothing to fail

    // An empty path or a missing source is refused without a log line, unlike the failures below.
    if (from == juce::File() || to == juce::File() || !from.exists())
        return false;

    juce::String error;

    // The order of the chain matters: the link at the target is deleted only after the source has
    // proved to be a regular file. A successful deletion makes its condition false, and control
    // falls through to the copy.
    if (!FileKind::isRegularEntry (from))
        error = from.getFullPathName() + " is no regular file";
    else if (to.isSymbolicLink() && !to.deleteFile()) // the link itself is replaced, never its target
        error = "cannot replace the link " + to.getFullPathName();
    else if (batch.copyFile (from, to, &error))
        return true;

    logFailedCopy (error);
    return false;
}

bool CalibrationFolder::isSameFile (const juce::File& a, const juce::File& b)
{
    // Two empty paths are equal but name no file, so they do not count as the same one.
    if (a == b)
        return a != juce::File();

    struct stat infoA
    {
    };
    struct stat infoB
    {
    };

    // stat() follows links, so two paths that reach one file through a symbolic or hard link are
    // found equal. An inode number is unique only within its device, hence both are compared. If
    // either file is missing the answer is false.
    return ::stat (a.getFullPathName().toRawUTF8(), &infoA) == 0 &&
           ::stat (b.getFullPathName().toRawUTF8(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
           infoA.st_ino == infoB.st_ino;
}

juce::Array<juce::File> CalibrationFolder::findMatchingFiles (const juce::File& folder, const juce::String& wildcard)
{
    juce::Array<juce::File> matching;

    for (const auto& file : listRegularFiles (folder))
        if (file.getFileName().matchesWildcard (wildcard, true))
            matching.add (file);

    return matching;
}

juce::Array<juce::File> CalibrationFolder::listRegularFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (folder == juce::File() || !folder.isDirectory())
        return files;

    // The search is not recursive: files in subfolders such as "Microphones" are neither copied
    // nor deleted through this list.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (FileKind::isRegularEntry (entry.getFile()))
            files.add (entry.getFile());

    // Directory iteration promises no order; sorting makes the order of copies, deletions and log
    // lines repeatable.
    files.sort();
    return files;
}
