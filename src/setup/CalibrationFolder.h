#pragma once

#include "platform/FileReplacement.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <vector>

class SetupFiles;
class SystemSetup;

/** The calibration folder between calibrations: cleared before a calibration starts, its results
    copied into the active group's data folder once a calibration is accepted, and the question
    whether the local optimiser is installed. Also the four small file operations these use and
    other calibration work shares.

    Wildcards match file names without regard to case, files directly in the folder only (no
    sub-folder, no recursion); only regular files are matched, never a symbolic link. Runs on the
    caller's thread and takes no lock: during a calibration only its own thread touches the
    folder. */
class CalibrationFolder
{
public:
    /** The symmetric-pair flags by serial text: set for a device that was written into a job file
        as the mirror of a measured device. */
    using PairFlags = std::map<juce::String, bool>;

    /** The local optimiser's program in the installed tools folder (matched ignoring case). */
    static constexpr const char* roomOptProgram = "Roomopt.exe";

    /** Cleared before a measurement: recordings, responses, job, progress and result files. */
    static const juce::StringArray measurementFiles;

    /** Cleared before a calibration: as above, but the cloud archives instead of the job files. */
    static const juce::StringArray calibrationFiles;

    /** Copied into the group's data folder when a calibration is accepted. */
    static const juce::StringArray roomFitFiles;

    /** The calibration folder and the folder of the installed optimiser programs; setup files give
        the data folder of the open setup. */
    CalibrationFolder (const juce::File& calibrationFolder, const juce::File& installedToolsFolder,
                       const SetupFiles& setupFiles);

    /** Clears the pair flags, deletes the measurement files, then deploys the installed tools
        again (the optimiser's data file is among the files deleted). */
    void deleteMeasurementFiles();

    /** Deletes the calibration files; the pair flags stay. */
    void deleteCalibrationFiles();

    /** Copies the room-fit files into the active group's data folder of the open setup, creating
        the folders first; files of the same names there are replaced, others stay. Without a
        setup file or when the group's name gives no folder, copies nothing (logged). */
    void CopyRoomFitFiles (const SystemSetup& setup);

    /** True when the installed tools folder holds a file (not a folder) named "Roomopt.exe". */
    bool isRoomOptInstalled() const;

    /** The device of this serial text was written as a mirror (any thread). */
    bool isPairWritten (const juce::String& serialText) const;
    void setPairWritten (const juce::String& serialText, bool written);

    /** A copy of every flag, and the flags set in a copy taken over (what a job writer marked). */
    PairFlags getPairFlags() const;
    void markPairsWritten (const PairFlags& flags);

    //==============================================================================
    /** Creates the folder with its parents when nothing exists at the path; true unless that
        failed (logged). Anything already there, even a file, gives true. */
    static bool createDirectoryIfMissing (const juce::File& path);

    /** Copies every matching file of the from folder into the to folder (copyFile each). True. */
    static bool copyFileWithExtension (const juce::File& fromFolder, const juce::File& toFolder,
                                       const juce::String& wildcard);

    /** Deletes every matching file of the folder; one that cannot be deleted is passed over. True;
        false when the folder cannot be listed. */
    static bool deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard);

    /** Copies the file through a temporary file beside the destination, renamed over it, so a
        failed copy keeps the old destination. A destination that is a symbolic link is replaced
        itself, never where it points. True when the destination holds a copy afterwards, or when
        both paths name the same file; false (logged) for a missing source, a source that is no
        regular file, or a failed copy. */
    static bool copyFile (const juce::File& from, const juce::File& to);

    /** One copy of copyFiles(). */
    struct FileCopy
    {
        juce::File from, to;
    };

    /** Copies each file as copyFile() does, but together: the data of all copies synced in one
        pass and each destination folder once. The number of destinations that hold their copy
        afterwards. */
    static int copyFiles (const std::vector<FileCopy>& copies);

    /** True when both paths name one existing file (the same device and inode), or are equal. */
    static bool isSameFile (const juce::File& a, const juce::File& b);

    /** The regular files directly in the folder whose names match the wildcard ignoring case, in
        name order. */
    static juce::Array<juce::File> findMatchingFiles (const juce::File& folder, const juce::String& wildcard);

private:
    /** The regular files directly in the folder, in name order. */
    static juce::Array<juce::File> listRegularFiles (const juce::File& folder);

    /** Adds the copies of the files of the listing that match into the folder to the batch. */
    static void copyMatching (const juce::Array<juce::File>& listing, const juce::String& wildcard,
                              const juce::File& toFolder, FileReplacement::Batch& batch);

    /** Adds one copy to the batch (true), or says why it cannot be made (false, logged); true
        without adding anything when both paths name the same file. */
    static bool addCopy (const juce::File& from, const juce::File& to, FileReplacement::Batch& batch);

    /** Commits the copies, logging each that failed; the number failed. */
    static int commitCopies (FileReplacement::Batch& batch);

    static void logFailedCopy (const juce::String& error);

    void deleteFiles (const juce::StringArray& wildcards) const;

    juce::File calibrationFolder, installedToolsFolder;
    const SetupFiles& files;
    mutable std::mutex pairLock; // the measurement worker sets flags, the message thread clears them
    PairFlags pairFlags;
};
