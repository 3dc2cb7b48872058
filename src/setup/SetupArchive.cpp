#include "setup/SetupArchive.h"

#include "platform/FileKind.h"
#include "platform/FileReplacement.h"
#include "setup/SetupFiles.h"
#include "setup/SetupNames.h"
#include "setup/StoredZipWriter.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

SetupArchive::SetupArchive (const juce::File& desktop, const juce::File& setupFiles, const juce::File& log,
                            const SetupFiles& setupFilesToUse)
    : desktopFolder (desktop), setupFilesFolder (setupFiles), logFile (log), files (setupFilesToUse)
{
}

juce::File SetupArchive::getArchivePath (const juce::String& target) const
{
    const auto setupFile = files.getCurrentSetupPath();

    if (target == desktopTarget && setupFile != juce::File() && desktopFolder != juce::File())
        return desktopFolder.getChildFile (SetupFileName::nameOf (setupFile) + ".zip");

    if (target == setupDirTarget && setupFilesFolder != juce::File())
        return setupFilesFolder.getChildFile (backupArchiveName);

    return {};
}

bool SetupArchive::zipSetupToDesktop (const juce::String& target, const Stopped& stopped)
{
    const auto isStopped = [&stopped] { return stopped != nullptr && stopped(); };

    log ("Compressing setup file...");
    const auto setupFile = files.getCurrentSetupPath();

    if (setupFile == juce::File() || !setupFile.existsAsFile())
    {
        log ("\tCould not find setup file (.tyr) for zipping! - " + setupFile.getFullPathName());
        return false;
    }

    const auto archivePath = getArchivePath (target);

    if (archivePath == juce::File())
    {
        log ("\tNo archive place for the target " + target.quoted());
        return false;
    }

    juce::Array<juce::File> entries{setupFile};
    juce::StringArray names{setupFile.getFileName()};
    juce::int64 totalBytes = setupFile.getSize();
    const auto setupFolder = setupFile.getParentDirectory();
    const auto dataFolder = SetupFiles::getDataFolderOfSetupFile (setupFile);

    if (isStopped())
    {
        log ("\tThe archive was stopped before it began");
        return false;
    }

    if (dataFolder.isDirectory())
    {
        const auto dataFiles = FileKind::regularEntriesBelow (dataFolder);

        if (dataFiles.empty())
            log ("\tCould not find files in _currentSetupDir folder! - " + setupFolder.getFullPathName());

        // The data folder lies in the setup's folder: each name starts with the folder's.
        const auto folderName = dataFolder.getFileName() + "/";

        for (const auto& data : dataFiles)
        {
            entries.add (data.file);
            names.add (folderName + data.pathInFolder);
            totalBytes += data.size;
        }
    }
    else
        log ("\t_currentSetupDir folder does not exist in Setup Files! - " + setupFolder.getFullPathName());

    if (!FileKind::isRegularEntry (logFile))
    {
        log ("\tCould not find the log file for zipping! - " + logFile.getFullPathName());
        return false;
    }

    entries.add (logFile);
    names.add (logFile.getFileName());
    totalBytes += logFile.getSize();

    if (entries.size() > StoredZipWriter::maxEntries || totalBytes > StoredZipWriter::maxBytes)
    {
        log ("\tThe setup is too large for a zip archive: " + juce::String (entries.size()) + " files, " +
             juce::String (totalBytes) + " bytes");
        return false;
    }

    juce::String error;
    const bool written = FileReplacement::write (
        archivePath,
        [&] (juce::OutputStream& out)
        {
            StoredZipWriter zip (out);

            for (int i = 0; i < entries.size(); ++i)
            {
                if (isStopped())
                {
                    log ("\tThe archive was stopped after " + juce::String (i) + " of " +
                         juce::String (entries.size()) + " files: nothing of it is kept");
                    return false;
                }

                if (!zip.addFile (entries[i], names[i]))
                    break;
            }

            if (zip.finish())
                return true;

            log ("\t" + zip.getError());
            return false;
        },
        &error);

    if (!written)
        log ("\tFailed to write the archive " + archivePath.getFullPathName() + " (" + error + ")");

    return written && archivePath.existsAsFile();
}
