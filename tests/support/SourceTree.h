#pragma once

#include "support/SourceFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>

/** The program's own sources (src/), read as tokens, for the rules on what a folder may name. */
namespace SourceTree
{
/** The folder src/ of the checkout the tests were built from. */
inline juce::File folder()
{
    return juce::File (ORV_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("src");
}

/** Every .cpp and .h file under src/, paths relative to src/ ("network/KNetFrame.cpp"), sorted. */
inline std::vector<SourceFile> read()
{
    const auto root = folder();
    std::vector<std::string> paths;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*.cpp;*.h"))
        paths.push_back (entry.getFile().getRelativePathFrom (root).replaceCharacter ('\\', '/').toStdString());

    std::sort (paths.begin(), paths.end());
    std::vector<SourceFile> files;
    files.reserve (paths.size());

    for (const auto& path : paths)
        files.emplace_back (path, root.getChildFile (path).loadFileAsString().toStdString());

    return files;
}

/** Whether the path (relative to src/) lies in the folder ("network" or "app/ui"). */
inline bool isIn (const std::string& path, const std::string& folderName)
{
    return path.rfind (folderName + "/", 0) == 0;
}
} // namespace SourceTree
