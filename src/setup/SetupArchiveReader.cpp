#include "setup/SetupArchiveReader.h"

#include "platform/BoundedFileRead.h"
#include "platform/TemporaryNames.h"
#include "platform/TextDecoding.h"

#include <cstdio>
#include <cstring>

namespace
{
/** Names tried for the hidden unpacking folder before giving up. */
constexpr int maxStagingNameAttempts = 16;

/** The longest file name the file systems we write to take (NAME_MAX). */
constexpr size_t maxComponentBytes = 255;

constexpr int copyBufferBytes = 64 * 1024;

bool fail (juce::String& error, const juce::String& reason)
{
    error = reason;
    return false;
}

/** A write of an unpacked file that the disk refused, with the file and the system's reason
    ("No space left on device"). */
juce::String diskRefused (const juce::File& file, const juce::FileOutputStream& out)
{
    return "the disk refused to write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
}

constexpr const char* stagingMarker = ".unzip-";
constexpr int maxStagingHexDigits = 8;

/** A fresh hidden folder beside the target. */
juce::File makeStagingFolder (const juce::File& target)
{
    for (int attempt = 0; attempt < maxStagingNameAttempts; ++attempt)
    {
        const auto candidate =
            target.getSiblingFile ("." + target.getFileName() + stagingMarker + TemporaryNames::next());

        if (!candidate.exists() && !candidate.isSymbolicLink() && candidate.createDirectory().wasOk())
            return candidate;
    }

    return {};
}

/** Every entry's checked path, or false with the reason. */
bool checkEntries (const juce::ZipFile& zip, const juce::File& target, juce::StringArray& paths, juce::String& error)
{
    if (zip.getNumEntries() == 0)
        return fail (error, "no zip archive, or one without entries");

    if (!SetupArchiveReader::withinLimits (zip, error))
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& entry = *zip.getEntry (i);

        if (!SetupArchiveReader::isUtf8 (entry.filename))
            return fail (error, "the name of entry " + juce::String (i + 1) + " is not UTF-8");

        const auto path = SetupArchiveReader::checkedEntryPath (entry.filename);

        if (path.isEmpty() || !target.getChildFile (path).isAChildOf (target))
            return fail (error, "the entry " + entry.filename.quoted() + " leads outside the folder");

        if (entry.isSymbolicLink)
            return fail (error, "the entry " + entry.filename.quoted() + " is a symbolic link");

        if (paths.contains (path))
            return fail (error, "the entry " + entry.filename.quoted() + " is there twice");

        paths.add (path);
    }

    return true;
}

} // namespace

juce::String SetupArchiveReader::targetOfStagingName (const juce::String& stagingName)
{
    const int marker = stagingName.lastIndexOf (stagingMarker);

    if (!stagingName.startsWith (".") || marker <= 1)
        return {};

    const auto digits = stagingName.substring (marker + juce::String (stagingMarker).length());

    if (digits.isEmpty() || digits.length() > maxStagingHexDigits || !digits.containsOnly ("0123456789abcdef"))
        return {};

    return stagingName.substring (1, marker);
}

bool SetupArchiveReader::withinLimits (const juce::ZipFile& zip, juce::String& error)
{
    if (zip.getNumEntries() > maxEntries)
        return fail (error, "too many entries: " + juce::String (zip.getNumEntries()));

    juce::int64 totalBytes = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto declared = zip.getEntry (i)->uncompressedSize;
        totalBytes += declared;

        if (declared < 0 || totalBytes > maxUnpackedBytes)
            return fail (error, "the entries unpack to more than " + juce::String (maxUnpackedBytes) + " bytes");
    }

    return true;
}

bool SetupArchiveReader::writeEntry (juce::ZipFile& zip, int index, const juce::File& file, juce::String& error)
{
    const auto& entry = *zip.getEntry (index);
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr || !file.getParentDirectory().createDirectory())
        return fail (error, "cannot unpack " + entry.filename.quoted());

    // Unbuffered: every chunk's write is checked as it happens, and no flush is needed at the end
    // (a flush syncs the file to the disk, which made the unpacking of many small files wait on
    // the disk once per file).
    juce::FileOutputStream out (file, 0);

    if (out.failedToOpen())
        return fail (error, "cannot write " + file.getFullPathName());

    juce::HeapBlock<char> buffer (copyBufferBytes);
    juce::int64 written = 0;

    for (;;)
    {
        const int wanted =
            static_cast<int> (juce::jmin<juce::int64> (copyBufferBytes, entry.uncompressedSize - written + 1));

        if (wanted <= 0)
            break;

        const int got = in->read (buffer.get(), wanted);

        if (got <= 0)
            break;

        written += got;

        if (written > entry.uncompressedSize)
            return fail (error, "the entry " + entry.filename.quoted() + " is damaged");

        if (!out.write (buffer.get(), static_cast<size_t> (got)))
            return fail (error, diskRefused (file, out));
    }

    if (out.getStatus().failed())
        return fail (error, diskRefused (file, out));

    if (written != entry.uncompressedSize)
        return fail (error, "the entry " + entry.filename.quoted() + " is damaged");

    file.setLastModificationTime (entry.fileTime);
    return true;
}

namespace
{
bool unpackInto (juce::ZipFile& zip, const juce::StringArray& paths, const juce::File& staging, juce::String& error,
                 const SetupArchiveReader::Stopped& stopped)
{
    for (int i = 0; i < paths.size(); ++i)
    {
        if (stopped != nullptr && stopped())
            return fail (error, SetupArchiveReader::stoppedReason);

        const auto& path = paths[i];

        if (path.endsWithChar ('/'))
        {
            if (!staging.getChildFile (path).createDirectory())
                return fail (error, "cannot create the folder " + path.quoted());
        }
        else if (!SetupArchiveReader::writeEntry (zip, i, staging.getChildFile (path), error))
            return false;
    }

    return true;
}

bool isEmptyFolder (const juce::File& folder)
{
    return folder.isDirectory() && !folder.isSymbolicLink() &&
           folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
}
} // namespace

bool SetupArchiveReader::isUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return TextDecoding::isUtf8 (bytes, std::strlen (bytes));
}

bool SetupArchiveReader::isPlainComponent (const juce::String& component)
{
    // Names of dots alone: "." and ".." lead elsewhere, and a folder listing does not show the
    // longer ones ("...", "...."), so a file of that name could be neither found nor deleted (and
    // Windows does not keep such a name at all).
    if (component.isEmpty() || component.containsOnly (".") || component.getNumBytesAsUTF8() > maxComponentBytes)
        return false;

    for (auto c : component)
        if (c < 0x20 || c == 0x7f || c == ':')
            return false;

    return true;
}

juce::String SetupArchiveReader::checkedEntryPath (const juce::String& entryName)
{
    if (!isUtf8 (entryName))
        return {};

    auto path = entryName.replaceCharacter ('\\', '/');
    const bool isFolder = path.endsWithChar ('/');

    if (isFolder)
        path = path.dropLastCharacters (1);

    if (path.isEmpty() || path.startsWithChar ('/'))
        return {};

    const auto components = juce::StringArray::fromTokens (path, "/", {});

    for (const auto& component : components)
        if (!isPlainComponent (component))
            return {};

    return components.joinIntoString ("/") + (isFolder ? "/" : "");
}

bool SetupArchiveReader::extract (juce::InputStream& archive, const juce::File& targetFolder, juce::String& error,
                                  const Stopped& stopped)
{
    const bool ok = [&]
    {
        if (targetFolder == juce::File() || !targetFolder.getParentDirectory().isDirectory())
            return fail (error, "the folder to unpack into has no parent folder");

        if (targetFolder.isSymbolicLink() || (targetFolder.exists() && !isEmptyFolder (targetFolder)))
            return fail (error, targetFolder.getFullPathName() + " is there already");

        const auto length = archive.getTotalLength();

        if (length < 0 || length > maxArchiveBytes)
            return fail (error, "the archive is larger than " + juce::String (maxArchiveBytes) + " bytes");

        juce::ZipFile zip (archive);
        juce::StringArray paths;

        if (!checkEntries (zip, targetFolder, paths, error))
            return false;

        const auto staging = makeStagingFolder (targetFolder);

        if (staging == juce::File())
            return fail (error, "cannot create a folder beside " + targetFolder.getFullPathName());

        if (!unpackInto (zip, paths, staging, error, stopped))
        {
            // Deleting what a stopped unpacking wrote would keep the stopped work going (thousands
            // of files): its owner removes the hidden folder the next time.
            if (error != stoppedReason)
                staging.deleteRecursively (false);

            return false;
        }

        if (targetFolder.isDirectory())
            targetFolder.deleteFile(); // empty, checked above

        if (std::rename (staging.getFullPathName().toRawUTF8(), targetFolder.getFullPathName().toRawUTF8()) != 0)
        {
            staging.deleteRecursively (false);
            return fail (error, "cannot move the unpacked files to " + targetFolder.getFullPathName());
        }

        return true;
    }();

    if (!ok)
        juce::Logger::writeToLog ("\tThe archive is not unpacked: " + error);

    return ok;
}

bool SetupArchiveReader::extractFile (const juce::File& archive, const juce::File& targetFolder, juce::String& error,
                                      const Stopped& stopped)
{
    BoundedFileRead::Outcome opened{};
    const auto stream = BoundedFileRead::openFile (archive, maxArchiveBytes, opened);

    if (opened == BoundedFileRead::Outcome::tooLarge)
        error = "the archive is larger than " + juce::String (maxArchiveBytes) + " bytes";
    else if (stream == nullptr)
        error = "cannot read " + archive.getFullPathName();

    if (stream == nullptr)
    {
        juce::Logger::writeToLog ("\tThe archive is not unpacked: " + error);
        return false;
    }

    return extract (*stream, targetFolder, error, stopped);
}
