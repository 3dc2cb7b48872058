// Feeds arbitrary bytes as a setup archive downloaded from the cloud and takes the setup "Studio"
// out of it into a setups folder that already holds a "Studio": nothing may crash, and nothing
// may be written anywhere but the setups folder. After a refusal the folder holds the old setup
// file and data folder exactly as they were; after success it holds the setup file and the data
// folder alone (the log and other entries skipped), and the marker beside it is untouched.
#include "cloud/CloudSetupJobs.h"
#include "fuzz/common/FuzzChecks.h"
#include "setup/SetupFiles.h"

#include "fuzz/common/FuzzWorkspace.h"

#include <cstdint>

namespace
{
using FuzzChecks::check;

juce::Array<juce::File> everything (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const FuzzWorkspace workspace ("orv-fuzz-cloud-archive");
    const struct
    {
        juce::File root, setups, archive, marker;
    } space{workspace.root, workspace.child ("Setup Files"), workspace.child ("Studio.zip"),
            workspace.child ("marker.txt")};
    space.setups.getChildFile ("_Studio").createDirectory();
    check (FuzzStateFolder::writeInPlace (space.setups.getChildFile ("_Studio/old.txt"), "old data"));
    check (FuzzStateFolder::writeInPlace (space.setups.getChildFile ("Studio.tyr"), "old setup"));
    check (FuzzStateFolder::writeInPlace (space.marker, "marker"));
    {
        // Written even when empty (writeInPlace deletes the file for no bytes).
        juce::FileOutputStream out (space.archive);
        check (out.openedOk() && out.write (data, size));
    }

    juce::String error;
    const bool taken = CloudSetupJobs::extractSetup (space.archive, space.setups, "Studio", "Studio",
                                                     SetupFiles::readsAsSetup, error) == "Success";

    check (taken || error.isNotEmpty());
    check (space.marker.loadFileAsString() == "marker");
    check (space.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 3);
    check (space.setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 2);
    check (space.setups.getChildFile ("Studio.tyr").existsAsFile());
    check (space.setups.getChildFile ("_Studio").isDirectory());

    if (!taken)
    {
        check (space.setups.getChildFile ("Studio.tyr").loadFileAsString() == "old setup");
        check (space.setups.getChildFile ("_Studio/old.txt").loadFileAsString() == "old data");
        check (everything (space.setups).size() == 3);
    }

    for (const auto& file : everything (space.setups))
        check (file.isAChildOf (space.setups) && !file.isSymbolicLink());

    return 0;
}
