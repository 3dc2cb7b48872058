// Feeds arbitrary bytes as a result archive of the calibration service and unpacks it into a
// calibration folder that holds an optimiser program and an old result. Nothing may crash, and
// nothing may be written outside the calibration folder: after a refusal the folder is exactly as
// it was; after success it holds only result files besides what was there, and the optimiser
// program is untouched.
#include "cloud/CloudCalibrationArchive.h"
#include "fuzz/common/FuzzChecks.h"

#include "fuzz/common/FuzzWorkspace.h"

#include <cstdint>

namespace
{
using FuzzChecks::check;

juce::StringArray listing (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (file.getRelativePathFrom (folder));

    names.sort (false);
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const FuzzWorkspace workspace ("orv-fuzz-calibration-extract");
    const struct
    {
        juce::File root, folder, archive;
    } w{workspace.root, workspace.child ("Calibration"), workspace.child ("ToDownload.zip")};
    check (w.folder.createDirectory());
    check (FuzzStateFolder::writeInPlace (w.folder.getChildFile ("roomopt.exe"), "the optimiser"));
    check (FuzzStateFolder::writeInPlace (w.folder.getChildFile ("1001.txt"), "old result"));
    check (FuzzStateFolder::writeInPlace (w.archive, data, size));
    const auto before = listing (w.folder);

    const auto extraction = CloudCalibrationArchive::extractResult (w.archive, w.folder);

    // Only the folder and the archive (none for no bytes) lie in the root.
    for (const auto& name : listing (w.root))
        check (name == "ToDownload.zip" || name == "Calibration" || name.startsWith ("Calibration/"));

    check (w.folder.getChildFile ("roomopt.exe").loadFileAsString() == "the optimiser");
    check (!w.folder.getChildFile (CloudCalibrationArchive::stagingFolderName).exists());

    if (!extraction.ok)
    {
        check (listing (w.folder) == before);
        check (w.folder.getChildFile ("1001.txt").loadFileAsString() == "old result");
        return 0;
    }

    for (const auto& file : w.folder.findChildFiles (juce::File::findFiles, true))
        check (file.getFileName() == "roomopt.exe" || CloudCalibrationArchive::isResultName (file.getFileName()));

    return 0;
}
