#include "setup/TemplateSetup.h"

#include "platform/BoundedFileRead.h"
#include "platform/FileKind.h"
#include "setup/CalibrationFolder.h"
#include "setup/SetupFiles.h"
#include "setup/SystemSetup.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

TemplateSetup::TemplateSetup (const juce::File& templates, const juce::File& setupFiles, SetupFiles& setupFilesToUse)
    : templateFolder (templates), setupFilesFolder (setupFiles), files (setupFilesToUse)
{
}

bool TemplateSetup::hasTemplate() const
{
    return FileKind::isRegularFile (getTemplateFile());
}

bool TemplateSetup::importTemplateSetup()
{
    log ("Importingting a templete setup");
    const auto source = getTemplateFile();

    if (!hasTemplate())
    {
        log ("File doesn't exists.");
        return false;
    }

    // A damaged template must not cost an earlier import's copy, which the user may have saved
    // changes into.
    if (!readsAsSetup (source))
    {
        log ("\t### Template reading FAILED! ### " + source.getFullPathName());
        return false;
    }

    const auto target = getImportedFile();
    const auto sourceData = SetupFiles::getDataFolderOfSetupFile (source);
    const auto targetData = SetupFiles::getDataFolderOfSetupFile (target);
    log ("\tDuplicating data folder: " + sourceData.getFullPathName() + " to " + targetData.getFullPathName());

    if (sourceData != targetData && sourceData.isDirectory())
        SetupFiles::copyDirectory (sourceData, targetData);

    if (!CalibrationFolder::copyFile (source, target))
        return false;

    return files.ReadSetup (target);
}

bool TemplateSetup::readsAsSetup (const juce::File& file)
{
    const auto stream = BoundedFileRead::readStream (file, static_cast<size_t> (SetupFiles::maxSetupFileBytes));

    if (stream == nullptr)
        return false;

    SystemSetup setup;
    return setup.readFromStream (stream.get());
}
