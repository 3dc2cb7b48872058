#include "platform/ProgramData.h"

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
    // The kernel's link names the program's own file, every link on its way resolved.
    const juce::File self ("/proc/self/exe");

    if (const auto program = self.getLinkedTarget(); program != self)
        return program;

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
