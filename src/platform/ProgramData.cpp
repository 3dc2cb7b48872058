#include "platform/ProgramData.h"

juce::File ProgramData::folderFor (const juce::File& program)
{
    const auto programFolder = program.getParentDirectory();
    const auto installed = programFolder.getSiblingFile (installedFolder);
    return installed.isDirectory() ? installed : programFolder;
}

juce::File ProgramData::folder()
{
    return folderFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}
