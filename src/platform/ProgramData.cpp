#include "platform/ProgramData.h"

#include <climits>
#include <unistd.h>

namespace
{
juce::File installedOrOwnFolder (const juce::File& program, const char* installed)
{
    const auto programFolder = program.getParentDirectory();
    const auto folder = programFolder.getSiblingFile (installed);
    return folder.isDirectory() ? folder : programFolder;
}
} // namespace

juce::File ProgramData::folderFor (const juce::File& program)
{
    return installedOrOwnFolder (program, installedFolder);
}

juce::File ProgramData::programsFolderFor (const juce::File& program)
{
    return installedOrOwnFolder (program, installedProgramsFolder);
}

juce::File ProgramData::programFile()
{
    char path[PATH_MAX];
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);

    if (length > 0)
        return juce::File (juce::String::fromUTF8 (path, static_cast<int> (length)));

    // Without /proc (a chroot without it mounted): the best JUCE can tell.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::File ProgramData::folder()
{
    return folderFor (programFile());
}

juce::File ProgramData::programsFolder()
{
    return programsFolderFor (programFile());
}
