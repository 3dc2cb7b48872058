#include "setup/ApplicationFolders.h"

#include "platform/BoundedFileRead.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformInfo.h"

#include <sys/stat.h>

namespace
{
const juce::String makerFolder{"Korvan"};
constexpr mode_t permissionBits = 07777;
const juce::String programFolder{"ORV4"};

/** Copies the installed tool over its working copy, through a replacement so that a copy cut
    short never leaves half a program behind. The copy takes the installed file's permissions: a
    program must stay a program that can be started. */
bool copyTool (const juce::File& source, const juce::File& target)
{
    juce::String error;
    const bool copied = FileReplacement::copyFile (source, target, &error);

    if (!copied)
    {
        juce::Logger::writeToLog ("\tCannot copy " + source.getFullPathName() + ": " + error);
        return false;
    }

    struct stat installed
    {
    };

    if (::stat (source.getFullPathName().toRawUTF8(), &installed) != 0 ||
        ::chmod (target.getFullPathName().toRawUTF8(), installed.st_mode & permissionBits) != 0)
        juce::Logger::writeToLog ("\tCannot give " + target.getFullPathName() + " the permissions of " +
                                  source.getFullPathName());

    return true;
}
} // namespace

ApplicationFolders::ApplicationFolders (const PlatformInfo& platform)
    : applicationFolder (platform.getDocumentsFolder().getChildFile (makerFolder).getChildFile (programFolder)),
      installedToolsFolder (platform.getProgramToolsFolder().getChildFile (makerFolder).getChildFile ("Roomfit")),
      calibrationFolder (applicationFolder.getChildFile ("DSP")),
      systemFolder (applicationFolder.getChildFile ("System")),
      setupFilesFolder (applicationFolder.getChildFile ("Setup Files")),
      microphonesFolder (calibrationFolder.getChildFile ("Microphones")),
      templateFolder (platform.getCommonDocumentsFolder()
                          .getChildFile (makerFolder)
                          .getChildFile (programFolder)
                          .getChildFile ("TemplateSetup"))
{
}

void ApplicationFolders::createApplicationFolders (const juce::String& versionText)
{
    for (const auto& folder : {calibrationFolder, systemFolder, setupFilesFolder, microphonesFolder, templateFolder})
        folder.createDirectory();

    writeVersionFile (versionText);
    deployTools();
}

bool ApplicationFolders::writeVersionFile (const juce::String& versionText) const
{
    const auto file = systemFolder.getChildFile (versionFileName);

    if (file.isDirectory())
        return false;

    // The version's UTF-8 bytes followed by one zero byte, no line end.
    juce::MemoryBlock bytes (versionText.toRawUTF8(), versionText.getNumBytesAsUTF8());
    bytes.append ("", 1);

    // A file that holds them already stays: the safe write waits for the disk, at every start.
    juce::MemoryBlock stored;

    if (BoundedFileRead::readFile (file, bytes.getSize(), stored) == BoundedFileRead::Outcome::ok && stored == bytes)
        return true;

    return FileReplacement::writeBytes (file, bytes.getData(), bytes.getSize());
}

int ApplicationFolders::deployTools() const
{
    return deployTools (installedToolsFolder, calibrationFolder);
}

int ApplicationFolders::deployTools (const juce::File& installedToolsFolder, const juce::File& calibrationFolder)
{
    if (!installedToolsFolder.isDirectory())
        return 0;

    auto tools = installedToolsFolder.findChildFiles (juce::File::findFiles, false);
    tools.sort();
    int copied = 0;

    for (const auto& source : tools)
    {
        const auto target = calibrationFolder.getChildFile (source.getFileName());

        if (target.isDirectory())
            continue;

        // Files of equal size are taken as the same tool (a changed tool of unchanged size is
        // not refreshed); a working copy that is gone is copied again whatever the size.
        if (target.existsAsFile() && target.getSize() == source.getSize())
            continue;

        if (copyTool (source, target))
            ++copied;
    }

    return copied;
}
