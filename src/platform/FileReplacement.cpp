#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void logFailure (const juce::File& target, const char* step)
{
    juce::Logger::writeToLog ("\tCould not save " + target.getFullPathName() + " (" + step +
                              "): " + juce::String (std::strerror (errno)));
}

bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= static_cast<size_t> (written);
    }

    return true;
}

/** Writes and syncs the temporary file; false (errno set) on any failure. */
bool writeSynced (const juce::File& file, const void* data, size_t numBytes)
{
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return false;

    // fdatasync: the bytes and what is needed to read them back (the size), without the times.
    const bool ok = writeAll (descriptor, static_cast<const char*> (data), numBytes) && ::fdatasync (descriptor) == 0;
    const auto savedErrno = errno;
    const bool closed = ::close (descriptor) == 0;
    errno = savedErrno;
    return ok && closed;
}

void syncFolder (const juce::File& folder)
{
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace

bool FileReplacement::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.isDirectory())
    {
        errno = EISDIR;
        logFailure (target, "the name is a folder");
        return false;
    }

    // A name of our own beside the target; the object removes the file if it is still there.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& temporaryFile = temporary.getFile();

    if (!writeSynced (temporaryFile, data, numBytes))
    {
        logFailure (target, "writing the temporary file");
        return false;
    }

    if (::rename (temporaryFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        logFailure (target, "renaming the temporary file");
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
}

bool FileReplacement::replaceWithText (const juce::File& target, const juce::String& text)
{
    return replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
