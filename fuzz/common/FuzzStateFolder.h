#pragma once

#include <juce_core/juce_core.h>

/** The one folder where a fuzz target keeps what it writes: <build folder>/fuzz-state/<target>/
    (ORV_FUZZ_STATE_FOLDER, set by the build for each target), made on first use. Nothing of a
    target goes to the system's temporary folder or the user's folders, where another run of it, in
    this build or another, could find it; and a target that keeps a file from one input to the next
    starts each run without it, so that two runs from the same corpus and seed do the same. */
namespace FuzzStateFolder
{
inline juce::File get()
{
    static const juce::File folder = []
    {
        const juce::File made (ORV_FUZZ_STATE_FOLDER);
        made.createDirectory();
        return made;
    }();
    return folder;
}
} // namespace FuzzStateFolder
