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
    return copyTemplate (getTemplateFile(), getImportedFile()) && files.ReadSetup (getImportedFile());
}

void TemplateSetup::importTemplateSetupOn (JobRunner& runner, std::function<void (bool read)> done)
{
    // The template folder is shared by all users and may lie on a share that answers slowly: the
    // copy and the read of the copy run on a worker.
    files.readSetupOn (runner, getImportedFile(), false, std::move (done),
                       [source = getTemplateFile(), target = getImportedFile()]
                       { return copyTemplate (source, target); });
}

bool TemplateSetup::copyTemplate (const juce::File& source, const juce::File& target)
{
    log ("Importingting a templete setup");

    if (!FileKind::isRegularFile (source))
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

    const auto sourceData = SetupFiles::getDataFolderOfSetupFile (source);
    const auto targetData = SetupFiles::getDataFolderOfSetupFile (target);
    log ("\tDuplicating data folder: " + sourceData.getFullPathName() + " to " + targetData.getFullPathName());

    if (sourceData != targetData && sourceData.isDirectory())
        SetupFiles::copyDirectory (sourceData, targetData);

    return CalibrationFolder::copyFile (source, target);
}

bool TemplateSetup::readsAsSetup (const juce::File& file)
{
    const auto stream = BoundedFileRead::readStream (file, static_cast<size_t> (SetupFiles::maxSetupFileBytes));

    if (stream == nullptr)
        return false;

    SystemSetup setup;
    return setup.readFromStream (stream.get());
}
