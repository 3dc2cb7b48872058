#include "cloud/CloudCalibrationArchive.h"

#include "platform/BoundedFileRead.h"
#include "setup/SetupArchiveReader.h"
#include "setup/StoredZipWriter.h"

namespace CloudCalibrationArchive
{
namespace
{
/** The parts of an entry path between its slashes (either kind), empty parts kept. Split by hand:
    JUCE's tokenizer misreads an entry name that is not valid UTF-8 (a length below zero). */
juce::StringArray pathParts (const juce::String& path)
{
    juce::StringArray parts;
    const auto normalised = path.replaceCharacter ('\\', '/');
    int start = 0;

    for (;;)
    {
        const int slash = normalised.indexOfChar (start, '/');
        parts.add (normalised.substring (start, slash < 0 ? normalised.length() : slash));

        if (slash < 0)
            return parts;

        start = slash + 1;
    }
}

bool moveStagedFiles (const juce::File& staging, const juce::File& target)
{
    for (const auto& staged : staging.findChildFiles (juce::File::findFiles, true))
    {
        const auto destination = target.getChildFile (staged.getRelativePathFrom (staging));

        if (!destination.getParentDirectory().createDirectory() || !staged.moveFileTo (destination))
            return false;
    }

    return true;
}
} // namespace

juce::Array<juce::File> uploadFiles (const juce::File& folder, const juce::File& jobFile)
{
    juce::Array<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().endsWithIgnoreCase (".wav"))
            files.add (file);

    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    if (jobFile.existsAsFile())
        files.add (jobFile);

    return files;
}

UploadOutcome writeUpload (const juce::File& folder, const juce::File& jobFile, const juce::File& archive)
{
    archive.deleteFile();
    const auto files = uploadFiles (folder, jobFile);
    const bool hasJob = jobFile.existsAsFile();
    const bool hasRecordings = files.size() > (hasJob ? 1 : 0);

    if (!hasJob || !hasRecordings)
        return hasRecordings ? UploadOutcome::jobFileMissing
                             : (hasJob ? UploadOutcome::recordingsMissing : UploadOutcome::allMissing);

    juce::TemporaryFile temporary (archive);
    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return UploadOutcome::notWritten;

        StoredZipWriter zip (out);

        for (const auto& file : files)
            if (!zip.addFile (file, juce::String (uploadFolderName) + "\\" + file.getRelativePathFrom (folder)))
                break;

        if (!zip.finish())
        {
            juce::Logger::writeToLog ("ToUpload.zip not written: " + zip.getError());
            return UploadOutcome::notWritten;
        }

        out.flush();

        if (out.getStatus().failed())
            return UploadOutcome::notWritten;
    }

    return temporary.overwriteTargetFileWithTemporary() && archive.existsAsFile() ? UploadOutcome::written
                                                                                  : UploadOutcome::notWritten;
}

bool isResultName (const juce::String& fileName)
{
    for (const auto* extension : {".txt", ".json", ".tt", ".gra", ".gtd", ".wav"})
        if (fileName.endsWithIgnoreCase (extension) && fileName.length() > juce::String (extension).length())
            return true;

    return false;
}

bool isSafeResultPath (const juce::String& entryPath)
{
    if (entryPath.isEmpty() || !SetupArchiveReader::isUtf8 (entryPath))
        return false;

    if (entryPath.startsWithChar ('/') || entryPath.startsWithChar ('\\') || entryPath.containsChar (':') ||
        entryPath.containsChar (0))
        return false;

    const auto parts = pathParts (entryPath);

    if (parts.isEmpty() || entryPath.endsWithChar ('/') || entryPath.endsWithChar ('\\'))
        return false;

    for (const auto& part : parts)
        if (!SetupArchiveReader::isPlainComponent (part))
            return false;

    return isResultName (parts[parts.size() - 1]);
}

Extraction extractResult (const juce::File& archive, const juce::File& target)
{
    Extraction result;
    BoundedFileRead::Outcome opened{};
    juce::ZipFile zip (BoundedFileRead::openFile (archive, SetupArchiveReader::maxArchiveBytes, opened).release(),
                       true);
    const auto staging = target.getChildFile (stagingFolderName);
    staging.deleteRecursively();

    if (!staging.createDirectory())
    {
        result.failure = "the staging folder cannot be made";
        return result;
    }

    // The limits of a setup archive: the download's own cap bounds the archive, not what it unpacks to.
    SetupArchiveReader::withinLimits (zip, result.failure);

    for (int i = 0; i < zip.getNumEntries() && result.failure.isEmpty(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry->isSymbolicLink || !isSafeResultPath (entry->filename))
        {
            result.failure = "entry " + juce::String (i + 1) + " is not a result file";
            break;
        }

        const auto file = staging.getChildFile (pathParts (entry->filename).joinIntoString ("/"));

        if (!SetupArchiveReader::writeEntry (zip, i, file, result.failure))
        {
            result.failure = "entry " + juce::String (i + 1) + ": " + result.failure;
            break;
        }

        ++result.entries;
    }

    if (result.failure.isEmpty())
    {
        result.ok = moveStagedFiles (staging, target);

        if (!result.ok)
            result.failure = "a result file cannot be moved into place";
    }

    staging.deleteRecursively();
    return result;
}
} // namespace CloudCalibrationArchive
