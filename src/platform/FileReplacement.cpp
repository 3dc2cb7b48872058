#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names tried for the temporary file before giving up (another writer may hold one).
constexpr int maxTemporaryNameAttempts = 16;

void setError (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
}

juce::String errnoText()
{
    return juce::String (std::strerror (errno));
}

/** A fresh, hidden name beside the target that no file has yet. */
juce::File temporaryFileBeside (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < maxTemporaryNameAttempts; ++attempt)
    {
        const auto name = "." + target.getFileName() + ".tmp-" + juce::String::toHexString (random.nextInt());
        const auto candidate = target.getSiblingFile (name);

        if (!candidate.exists())
            return candidate;
    }

    return {};
}

/** The replaced file keeps the permission bits of the one it replaces. */
void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat info
    {
    };

    if (::stat (from.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (to.getFullPathName().toRawUTF8(), info.st_mode & 07777);
}

bool syncFolderAt (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

/** Writes the temporary file; FileOutputStream::flush() syncs it to the disk. */
bool writeTemporary (const juce::File& temporary, const std::function<bool (juce::OutputStream&)>& writer,
                     juce::String* error)
{
    juce::FileOutputStream stream (temporary);

    if (stream.failedToOpen())
    {
        setError (error, "cannot create " + temporary.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
        return false;
    }

    if (!writer (stream))
    {
        setError (error, "the contents could not be written completely");
        return false;
    }

    stream.flush();

    if (stream.getStatus().failed())
    {
        setError (error, "writing failed: " + stream.getStatus().getErrorMessage());
        return false;
    }

    return true;
}
} // namespace

bool FileReplacement::write (const juce::File& requestedTarget, const std::function<bool (juce::OutputStream&)>& writer,
                             juce::String* error, FolderSync folderSync)
{
    const auto target = requestedTarget.isSymbolicLink() ? requestedTarget.getLinkedTarget() : requestedTarget;
    const auto folder = target.getParentDirectory();

    if (target == juce::File() || !folder.isDirectory())
    {
        setError (error, "the folder " + folder.getFullPathName() + " does not exist");
        return false;
    }

    if (target.isDirectory())
    {
        setError (error, target.getFullPathName() + " is a folder");
        return false;
    }

    const auto temporary = temporaryFileBeside (target);

    if (temporary == juce::File())
    {
        setError (error, "no free temporary name beside " + target.getFullPathName());
        return false;
    }

    if (!writeTemporary (temporary, writer, error))
    {
        temporary.deleteFile();
        return false;
    }

    if (target.existsAsFile())
        copyPermissions (target, temporary);

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        setError (error, "cannot rename over " + target.getFullPathName() + ": " + errnoText());
        temporary.deleteFile();
        return false;
    }

    // The file is replaced; a folder that cannot be synced only weakens the guarantee.
    if (folderSync == FolderSync::now && !syncFolder (folder))
        juce::Logger::writeToLog ("\tCould not sync the folder " + folder.getFullPathName());

    return true;
}

bool FileReplacement::writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String* error)
{
    return write (
        target,
        [data, numBytes] (juce::OutputStream& stream) { return numBytes == 0 || stream.write (data, numBytes); },
        error);
}

bool FileReplacement::syncFolder (const juce::File& folder)
{
    return syncFolderAt (folder);
}

bool FileReplacement::copyFile (const juce::File& source, const juce::File& target, juce::String* error,
                                FolderSync folderSync)
{
    return write (
        target,
        [&source] (juce::OutputStream& out)
        {
            juce::FileInputStream in (source);
            return in.openedOk() && out.writeFromInputStream (in, -1) == in.getTotalLength();
        },
        error, folderSync);
}
