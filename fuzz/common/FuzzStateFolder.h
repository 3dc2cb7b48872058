#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>

/** The one folder where a fuzz target keeps what it writes: the folder ORV_FUZZ_STATE_FOLDER names in
    the environment (the gate's stage and the campaign give each run one of its own), or else
    <build folder>/fuzz-state/<target>/ (ORV_FUZZ_STATE_FOLDER, set by the build for each target), made
    on first use. Nothing of a target goes to the system's temporary folder or the user's folders,
    where another run of it, in this build or another, could find it; and a target that keeps a file
    from one input to the next starts each run without it, so that two runs from the same corpus and
    seed do the same. */
namespace FuzzStateFolder
{
inline juce::File get()
{
    static const juce::File folder = []
    {
        const char* given = std::getenv ("ORV_FUZZ_STATE_FOLDER");
        const juce::File made (given != nullptr && juce::File::isAbsolutePath (given) ? juce::String (given)
                                                                                      : ORV_FUZZ_STATE_FOLDER);
        made.createDirectory();
        return made;
    }();
    return folder;
}

/** The bytes as the whole content of the file, written in place; no bytes delete the file, as
    juce::File::replaceWithData does. That one writes a temporary file beside the target, with a
    random name, which would make the coverage of two runs differ. */
inline bool writeInPlace (const juce::File& file, const void* data, size_t size)
{
    if (size == 0)
        return file.deleteFile();

    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (data, size);
}

inline bool writeInPlace (const juce::File& file, const char* text)
{
    return writeInPlace (file, text, std::strlen (text));
}
} // namespace FuzzStateFolder
