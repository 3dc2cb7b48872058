#include "platform/FileReplacement.h"
#include "platform/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names tried for the temporary file before giving up (another writer may hold one).
constexpr int maxTemporaryNameAttempts = 16;
constexpr const char* temporaryMarker = ".tmp-";
constexpr int maxTemporaryHexDigits = 8;
constexpr size_t streamBufferBytes = 64 * 1024;

// A batch keeps each temporary file open (and locked) until it is renamed; past this many it
// replaces what it holds, so that a folder of thousands of files never runs out of descriptors.
constexpr size_t maxOpenTemporaries = 64;

void setError (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
}

juce::String errnoText()
{
    return juce::String (std::strerror (errno));
}

const char* pathOf (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

juce::File resolvedTarget (const juce::File& target)
{
    return target.isSymbolicLink() ? target.getLinkedTarget() : target;
}

juce::String temporaryPrefix (const juce::File& target)
{
    return "." + target.getFileName() + temporaryMarker;
}

/** "." + the target's name + ".tmp-" + one to eight lowercase hex digits. */
bool isTemporaryNameOf (const juce::String& name, const juce::String& prefix)
{
    if (!name.startsWith (prefix))
        return false;

    const auto digits = name.substring (prefix.length());
    return digits.isNotEmpty() && digits.length() <= maxTemporaryHexDigits && digits.containsOnly ("0123456789abcdef");
}

/** The hidden names in the folder that may be temporary files of a replacement. */
juce::StringArray hiddenTemporaryNames (const juce::File& folder)
{
    juce::StringArray names;

    if (auto* dir = ::opendir (pathOf (folder)))
    {
        while (const auto* entry = ::readdir (dir))
            if (entry->d_name[0] == '.' && std::strstr (entry->d_name, temporaryMarker) != nullptr)
                names.add (juce::String::fromUTF8 (entry->d_name));

        ::closedir (dir);
    }

    return names;
}

/** Removes a temporary file that no writer holds locked: its writer ended without renaming it. */
bool removeIfAbandoned (const juce::File& file)
{
    const int fd = ::open (pathOf (file), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };

    const bool removed = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::unlink (pathOf (file)) == 0;
    ::close (fd);

    if (removed)
        juce::Logger::writeToLog ("\tRemoved " + file.getFullPathName() + ", left behind by an interrupted save");

    return removed;
}

/** Removes the abandoned temporary files of the target among the names, and their names. */
int removeStaleTemporariesAmong (const juce::File& target, juce::StringArray& names)
{
    const auto prefix = temporaryPrefix (target);
    int removed = 0;

    for (int i = names.size(); --i >= 0;)
    {
        if (isTemporaryNameOf (names[i], prefix) && removeIfAbandoned (target.getSiblingFile (names[i])))
        {
            names.remove (i);
            ++removed;
        }
    }

    return removed;
}

bool syncFolderAt (const juce::File& folder)
{
    const int fd = ::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

/** The writer's stream on the temporary file: buffered, without a sync of its own (the batch
    syncs the data of all its files together). */
class TemporaryStream final : public juce::OutputStream
{
public:
    explicit TemporaryStream (int fileDescriptor) : fd (fileDescriptor) {}

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (!flushBuffer())
            return false;

        if (::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) < 0)
            return fail();

        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;

        if (used + numBytes > buffer.size())
        {
            if (!flushBuffer())
                return false;

            if (numBytes >= buffer.size())
            {
                if (!writeAll (static_cast<const char*> (data), numBytes))
                    return false;

                position += static_cast<juce::int64> (numBytes);
                return true;
            }
        }

        std::memcpy (buffer.data() + used, data, numBytes);
        used += numBytes;
        position += static_cast<juce::int64> (numBytes);
        return true;
    }

    bool flushBuffer()
    {
        if (failed)
            return false;

        const bool written = used == 0 || writeAll (buffer.data(), used);
        used = 0;
        return written;
    }

    bool hasFailed() const { return failed; }
    const juce::String& getErrorText() const { return errorText; }

private:
    bool writeAll (const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return fail();

            data += written;
            numBytes -= static_cast<size_t> (written);
        }

        return true;
    }

    bool fail()
    {
        errorText = errnoText();
        failed = true;
        return false;
    }

    const int fd;
    std::vector<char> buffer = std::vector<char> (streamBufferBytes);
    size_t used = 0;
    juce::int64 position = 0;
    bool failed = false;
    juce::String errorText;
};
} // namespace

//==============================================================================
struct FileReplacement::Batch::Staged
{
    ~Staged() { closeFile(); }

    void closeFile()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

    /** Closing the file releases its lock only after it is gone, so no one else removes it first. */
    void removeTemporary()
    {
        ::unlink (pathOf (temporary));
        closeFile();
    }

    juce::File target, temporary;
    int fd = -1;
};

FileReplacement::Batch::Batch() = default;

FileReplacement::Batch::~Batch()
{
    for (auto& item : staged)
        item->removeTemporary();
}

bool FileReplacement::Batch::write (const juce::File& requestedTarget, const Writer& writer, juce::String* error)
{
    const auto target = resolvedTarget (requestedTarget);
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

    auto listed = temporariesByFolder.find (folder.getFullPathName());

    if (listed == temporariesByFolder.end())
        listed = temporariesByFolder.emplace (folder.getFullPathName(), hiddenTemporaryNames (folder)).first;

    removeStaleTemporariesAmong (target, listed->second);

    auto item = std::make_unique<Staged>();
    item->target = target;
    for (int attempt = 0; attempt < maxTemporaryNameAttempts && item->fd < 0; ++attempt)
    {
        item->temporary = target.getSiblingFile (temporaryPrefix (target) + TemporaryNames::next());
        item->fd = ::open (pathOf (item->temporary), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (item->fd < 0 && errno != EEXIST)
        {
            setError (error, "cannot create " + item->temporary.getFullPathName() + ": " + errnoText());
            return false;
        }
    }

    if (item->fd < 0)
    {
        setError (error, "no free temporary name beside " + target.getFullPathName());
        return false;
    }

    // Held until the file is renamed or removed: a lock no one holds marks a file left behind.
    ::flock (item->fd, LOCK_EX | LOCK_NB);

    TemporaryStream stream (item->fd);
    const bool complete = writer (stream);

    if (!complete || !stream.flushBuffer())
    {
        // A writer that gave up because a write failed: the system's reason (a full disk) is the error.
        setError (error, complete || stream.hasFailed()
                             ? "writing failed: " + stream.getErrorText()
                             : juce::String ("the contents could not be written completely"));
        item->removeTemporary();
        return false;
    }

    // The disk starts on it now; the sync at the commit then waits for all files, written in parallel.
    ::sync_file_range (item->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    staged.push_back (std::move (item));

    if (staged.size() >= maxOpenTemporaries)
        replaceStaged (earlierFailures);

    return true;
}

bool FileReplacement::Batch::copyFile (const juce::File& source, const juce::File& target, juce::String* error)
{
    // Looked at before it is opened: opening a FIFO wakes a writer that waits at it (and without
    // O_NONBLOCK, would wait for one), and a device such as /dev/zero never ends. Looked at again
    // once open, without waiting, in case the name was given to something else meanwhile.
    struct stat named
    {
    };

    if (::stat (pathOf (source), &named) == 0 && !S_ISREG (named.st_mode))
    {
        setError (error, source.getFullPathName() + " is no regular file");
        return false;
    }

    const int fd = ::open (pathOf (source), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        setError (error, "cannot read " + source.getFullPathName() + ": " + errnoText());
        return false;
    }

    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (fd);
        setError (error, source.getFullPathName() + " is no regular file");
        return false;
    }

    const bool copied = write (
        target,
        [fd, &info] (juce::OutputStream& out)
        {
            std::vector<char> buffer (streamBufferBytes);
            juce::int64 total = 0;

            for (;;)
            {
                const auto got = ::read (fd, buffer.data(), buffer.size());

                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                    return false;

                if (got == 0)
                    return total == static_cast<juce::int64> (info.st_size);

                if (!out.write (buffer.data(), static_cast<size_t> (got)))
                    return false;

                total += got;
            }
        },
        error);

    ::close (fd);
    return copied;
}

void FileReplacement::Batch::replaceStaged (std::vector<Failure>& failures)
{
    // Every file's data first: their writes were started as they were made, so the waits overlap.
    for (auto& item : staged)
    {
        if (::fdatasync (item->fd) != 0)
        {
            failures.push_back ({item->target, "writing failed: " + errnoText()});
            item->removeTemporary();
        }
    }

    for (auto& item : staged)
    {
        if (item->fd < 0)
            continue;

        // The replaced file keeps the permission bits of the one it replaces.
        struct stat info
        {
        };

        if (::stat (pathOf (item->target), &info) == 0 && S_ISREG (info.st_mode))
            ::fchmod (item->fd, info.st_mode & 07777);

        if (std::rename (pathOf (item->temporary), pathOf (item->target)) != 0)
        {
            failures.push_back (
                {item->target, "cannot rename over " + item->target.getFullPathName() + ": " + errnoText()});
            item->removeTemporary();
            continue;
        }

        item->closeFile();
        const auto folder = item->target.getParentDirectory();

        if (std::find (foldersToSync.begin(), foldersToSync.end(), folder) == foldersToSync.end())
            foldersToSync.push_back (folder);
    }

    staged.clear();
}

std::vector<FileReplacement::Batch::Failure> FileReplacement::Batch::commit (FolderSync folderSync)
{
    auto failures = std::move (earlierFailures);
    earlierFailures.clear();
    replaceStaged (failures);

    // The files are replaced; a folder that cannot be synced only weakens the guarantee.
    if (folderSync == FolderSync::now)
        for (const auto& folder : foldersToSync)
            if (!syncFolderAt (folder))
                juce::Logger::writeToLog ("\tCould not sync the folder " + folder.getFullPathName());

    foldersToSync.clear();
    return failures;
}

//==============================================================================
namespace
{
/** Commits a batch of one replacement; false with its error when it failed. */
bool commitOne (FileReplacement::Batch& batch, juce::String* error, FileReplacement::FolderSync folderSync)
{
    const auto failures = batch.commit (folderSync);

    if (!failures.empty())
        setError (error, failures.front().error);

    return failures.empty();
}
} // namespace

bool FileReplacement::write (const juce::File& target, const Writer& writer, juce::String* error, FolderSync folderSync)
{
    Batch batch;
    return batch.write (target, writer, error) && commitOne (batch, error, folderSync);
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
    Batch batch;
    return batch.copyFile (source, target, error) && commitOne (batch, error, folderSync);
}

int FileReplacement::removeStaleTemporaries (const juce::File& requestedTarget)
{
    const auto target = resolvedTarget (requestedTarget);
    auto names = hiddenTemporaryNames (target.getParentDirectory());
    return removeStaleTemporariesAmong (target, names);
}
