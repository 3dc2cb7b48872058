#include "setup/SetupArchive.h"

#include "platform/FileKind.h"
#include "platform/FileReplacement.h"
#include "setup/SetupFiles.h"

namespace
{
/** A zip archive without its 64-bit extension counts its entries in 16 bits and its sizes and
    offsets in 32. */
constexpr int maxZipEntries = 0xFFFF;
constexpr juce::int64 maxZipBytes = 0xFFFFFFFFLL;

/** A file opened only when the archive writer reads it, so that a setup of thousands of files
    never holds more than one of them open. A file that cannot be opened reads as an error. */
class DeferredFileStream final : public juce::InputStream
{
public:
    explicit DeferredFileStream (const juce::File& fileToRead) : file (fileToRead) {}

    juce::int64 getTotalLength() override { return open() ? stream->getTotalLength() : -1; }
    bool isExhausted() override { return open() ? stream->isExhausted() : false; }
    int read (void* destination, int maxBytes) override { return open() ? stream->read (destination, maxBytes) : -1; }
    juce::int64 getPosition() override { return open() ? stream->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return open() && stream->setPosition (position); }

private:
    bool open()
    {
        if (stream == nullptr)
            stream = std::make_unique<juce::FileInputStream> (file);

        return stream->openedOk();
    }

    juce::File file;
    std::unique_ptr<juce::FileInputStream> stream;
};

/** The time to hand JUCE's zip writer so that a reader finds the file's own time: the zip format
    keeps the seconds halved, which this writer leaves to its caller. Stays in the same minute. */
juce::Time zipTimeOf (const juce::File& file)
{
    const auto time = file.getLastModificationTime();
    const int seconds = time.getSeconds();
    return time - juce::RelativeTime::seconds (seconds - seconds / 2);
}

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
        return desktopFolder.getChildFile (setupFile.getFileNameWithoutExtension() + ".zip");

    if (target == setupDirTarget && setupFilesFolder != juce::File())
        return setupFilesFolder.getChildFile (backupArchiveName);

    return {};
}

bool SetupArchive::zipSetupToDesktop (const juce::String& target)
{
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
    const auto setupFolder = setupFile.getParentDirectory();
    const auto dataFolder = SetupFiles::getDataFolderOfSetupFile (setupFile);

    if (dataFolder.isDirectory())
    {
        const auto dataFiles = collectDataFiles (dataFolder);

        if (dataFiles.isEmpty())
            log ("\tCould not find files in _currentSetupDir folder! - " + setupFolder.getFullPathName());

        for (const auto& file : dataFiles)
        {
            entries.add (file);
            names.add (file.getRelativePathFrom (setupFolder));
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

    juce::int64 totalBytes = 0;
    juce::ZipFile::Builder builder;

    for (int i = 0; i < entries.size(); ++i)
    {
        totalBytes += entries[i].getSize();
        builder.addEntry (new DeferredFileStream (entries[i]), storedCompressionLevel, names[i],
                          zipTimeOf (entries[i]));
    }

    if (entries.size() > maxZipEntries || totalBytes > maxZipBytes)
    {
        log ("\tThe setup is too large for a zip archive: " + juce::String (entries.size()) + " files, " +
             juce::String (totalBytes) + " bytes");
        return false;
    }

    juce::String error;
    const bool written = FileReplacement::write (
        archivePath, [&builder] (juce::OutputStream& out) { return builder.writeToStream (out, nullptr); }, &error);

    if (!written)
        log ("\tFailed to write the archive " + archivePath.getFullPathName() + " (" + error + ")");

    return written && archivePath.existsAsFile();
}

juce::Array<juce::File> SetupArchive::collectDataFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (FileKind::isRegularEntry (entry.getFile()))
            found.add (entry.getFile());

    found.sort();
    return found;
}
