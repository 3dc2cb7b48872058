#pragma once

#include <juce_core/juce_core.h>

/** The two archives of a cloud calibration: the measurement upload, and the result unpacked into
    the calibration folder. */
namespace CloudCalibrationArchive
{
constexpr const char* uploadFolderName = "DSP_Cloud";
constexpr const char* stagingFolderName = ".cloud-result";

enum class UploadOutcome
{
    written,
    jobFileMissing,    // recordings but no job file
    recordingsMissing, // a job file but no recording
    allMissing,
    notWritten // the archive could not be written
};

/** The recordings of the folder itself (names ending ".wav" in any case, by name), then the job
    file: what goes into the upload, in order. */
juce::Array<juce::File> uploadFiles (const juce::File& folder, const juce::File& jobFile);

/** Writes the upload archive: stored entries "DSP_Cloud\<name>" with the files' modification
    times, the job file last. The old archive is deleted first, also when parts are missing; a
    failed write leaves no archive. */
UploadOutcome writeUpload (const juce::File& folder, const juce::File& jobFile, const juce::File& archive);

/** True for a file name the service may return: ".txt", ".json", ".tt", ".gra", ".gtd" or ".wav". */
bool isResultName (const juce::String& fileName);

/** True for an entry path that stays inside the folder: relative, no "..", no drive, no empty
    name, a result name at its end ("/" and "\" both separate). */
bool isSafeResultPath (const juce::String& entryPath);

struct Extraction
{
    bool ok = false;
    int entries = 0;
    juce::String failure; // what failed, for the log
};

/** Unpacks every entry of the archive into a staging folder inside the target, then moves them
    into the target (existing files replaced). Fails, with nothing moved, on an archive beyond the
    limits of a setup archive (its entries, the bytes they unpack to), a link entry, an entry whose
    path is not safe, or one that cannot be written whole. The staging folder is gone afterwards. */
Extraction extractResult (const juce::File& archive, const juce::File& target);
} // namespace CloudCalibrationArchive
