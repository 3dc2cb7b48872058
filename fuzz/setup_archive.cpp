// Feeds arbitrary bytes to the archive reader as a zip archive to unpack: nothing may crash, and
// nothing may be written anywhere but the target folder: after a refusal the work folder is as
// it was, after success it holds the target folder alone, and the marker beside it is untouched.
#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/FuzzWorkspace.h"
#include "setup/SetupArchiveReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const FuzzWorkspace space ("orv-fuzz-archive");
    const auto work = space.child ("work");
    const auto marker = space.child ("marker.txt");
    FuzzChecks::check (work.createDirectory() && FuzzStateFolder::writeInPlace (marker, "marker"));

    const auto target = work.getChildFile ("unpacked");
    juce::MemoryInputStream in (data, size, false);
    juce::String error;
    const bool unpacked = SetupArchiveReader::extract (in, target, error);

    const auto left =
        work.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    FuzzChecks::check (unpacked ? (left.size() == 1 && left[0] == target) : left.isEmpty());
    FuzzChecks::check (unpacked || error.isNotEmpty());
    FuzzChecks::check (marker.loadFileAsString() == "marker");
    FuzzChecks::check (space.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 2);

    if (unpacked)
        for (const auto& file :
             target.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            FuzzChecks::check (file.isAChildOf (target) && !file.isSymbolicLink());

    return 0;
}
