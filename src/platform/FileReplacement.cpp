#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FileReplacement
{
namespace
{
constexpr size_t bufferBytes = 64 * 1024; // one write call per 64 KB of output
constexpr mode_t newFileMode = 0644;      // rw-r--r--, narrowed further by the process's umask

juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

/** An output stream on an open file descriptor, buffered; it never syncs (the caller syncs once). */
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int descriptorToUse) : descriptor (descriptorToUse)
    {
        buffer.reserve (bufferBytes);
    }

    ~DescriptorOutputStream() override { flushBuffer(); }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64) override { return false; }

    juce::int64 getPosition() override { return written + static_cast<juce::int64> (buffer.size()); }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;

        const auto* bytes = static_cast<const char*> (data);

        if (buffer.size() + numBytes > bufferBytes)
        {
            if (!flushBuffer())
                return false;

            if (numBytes > bufferBytes)
                return writeAll (bytes, numBytes);
        }

        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        return true;
    }

    bool hasFailed() const { return failed; }
    const juce::String& getError() const { return errorText; }

    bool flushBuffer()
    {
        if (failed || buffer.empty())
            return !failed;

        const bool ok = writeAll (buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

private:
    bool writeAll (const char* bytes, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto result = ::write (descriptor, bytes, numBytes);

            if (result < 0 && errno == EINTR)
                continue;

            if (result <= 0)
            {
                failed = true;
                errorText = "cannot write: " + systemError();
                return false;
            }

            bytes += result;
            numBytes -= static_cast<size_t> (result);
            written += result;
        }

        return true;
    }

    int descriptor;
    std::vector<char> buffer;
    juce::int64 written = 0;
    bool failed = false;
    juce::String errorText;
};

/** Syncs a folder, so that a rename inside it survives a crash. */
bool syncFolder (const juce::File& folder, juce::String& error)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
    {
        error = "cannot open the folder " + folder.getFullPathName() + " to sync it: " + systemError();
        return false;
    }

    const bool synced = ::fsync (descriptor) == 0;

    if (!synced)
        error = "cannot sync the folder " + folder.getFullPathName() + ": " + systemError();

    ::close (descriptor);
    return synced;
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                            juce::String& error)
{
    const auto folder = target.getParentDirectory();

    if (!folder.isDirectory())
    {
        error = "the folder " + folder.getFullPathName() + " does not exist";
        return false;
    }

    // A name of this save's own beside the target: a second save at the same time never shares it.
    const auto temporary = folder.getChildFile ("." + target.getFileName() + ".tmp" +
                                                juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const int descriptor =
        ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);

    if (descriptor < 0)
    {
        error = "cannot create " + temporary.getFullPathName() + ": " + systemError();
        return false;
    }

    bool ok = false;

    {
        DescriptorOutputStream out (descriptor);
        ok = writer (out);
        ok = out.flushBuffer() && ok;

        if (out.hasFailed())
            error = out.getError();
        else if (!ok && error.isEmpty())
            error = "the content could not be written";
    }

    if (ok && ::fsync (descriptor) != 0)
    {
        error = "cannot sync " + temporary.getFullPathName() + ": " + systemError();
        ok = false;
    }

    if (::close (descriptor) != 0 && ok)
    {
        error = "cannot close " + temporary.getFullPathName() + ": " + systemError();
        ok = false;
    }

    if (ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = "cannot replace " + target.getFullPathName() + ": " + systemError();
        ok = false;
    }

    if (!ok)
    {
        temporary.deleteFile();
        return false;
    }

    return syncFolder (folder, error);
}
} // namespace FileReplacement
