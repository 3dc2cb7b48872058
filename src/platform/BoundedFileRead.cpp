#include "platform/BoundedFileRead.h"

#include "platform/TextDecoding.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
using Outcome = BoundedFileRead::Outcome;

/** Closes the descriptor when the read ends, however it ends. */
struct Descriptor
{
    explicit Descriptor (int fd = -1) : value (fd) {}
    ~Descriptor()
    {
        if (value >= 0)
            ::close (value);
    }

    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int release() { return std::exchange (value, -1); }

    int value;
};

/** Opens a regular file without waiting; its size in size. */
Outcome openRegular (const juce::File& file, Descriptor& fd, juce::int64& size)
{
    // Looked at before it is opened: opening a FIFO would wake a writer waiting at it (or, without
    // O_NONBLOCK, wait for one). Then opened without waiting and asked again what it is: what is
    // read is what was looked at, even when the path changes in between.
    struct stat named
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &named) == 0 && !S_ISREG (named.st_mode))
        return Outcome::missing;

    fd.value = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd.value < 0)
        return errno == ENOENT || errno == ENOTDIR ? Outcome::missing : Outcome::unreadable;

    struct stat info
    {
    };

    if (::fstat (fd.value, &info) != 0)
        return Outcome::unreadable;

    if (!S_ISREG (info.st_mode))
        return Outcome::missing;

    size = static_cast<juce::int64> (info.st_size);
    return Outcome::ok;
}

/** Up to maxBytes of the file; with wholeFile, a longer one is tooLarge, else cut there. */
Outcome readUpTo (const juce::File& file, size_t maxBytes, bool wholeFile, juce::MemoryBlock& data)
{
    data.reset();
    Descriptor fd;
    juce::int64 size = 0;

    if (const auto opened = openRegular (file, fd, size); opened != Outcome::ok)
        return opened;

    if (wholeFile && static_cast<juce::uint64> (size) > maxBytes)
        return Outcome::tooLarge;

    // One byte more than the limit is asked for, so that a file that grows while it is read is
    // caught too.
    data.setSize (juce::jmin (static_cast<size_t> (size), maxBytes) + 1);
    size_t got = 0;

    for (;;)
    {
        if (got == data.getSize())
        {
            if (got > maxBytes && !wholeFile)
            {
                data.setSize (maxBytes);
                return Outcome::ok;
            }

            if (got > maxBytes)
            {
                data.reset();
                return Outcome::tooLarge;
            }

            data.setSize (juce::jmin (maxBytes + 1, got * 2));
        }

        const auto count = ::read (fd.value, static_cast<char*> (data.getData()) + got, data.getSize() - got);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
        {
            data.reset();
            return Outcome::unreadable;
        }

        if (count == 0)
            break;

        got += static_cast<size_t> (count);
    }

    data.setSize (got);
    return Outcome::ok;
}

/** A regular file read as it is needed, from a descriptor opened by openRegular. */
class RegularFileStream final : public juce::InputStream
{
public:
    RegularFileStream (int descriptor, juce::int64 length) : fd (descriptor), size (length) {}

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit (juce::int64 (0), size, newPosition);
        return true;
    }

    int read (void* destination, int maxBytesToRead) override
    {
        const auto wanted = juce::jmin (static_cast<juce::int64> (juce::jmax (0, maxBytesToRead)), size - position);

        for (;;)
        {
            const auto count =
                ::pread (fd.value, destination, static_cast<size_t> (juce::jmax (juce::int64 (0), wanted)), position);

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
                return 0;

            position += count;
            return static_cast<int> (count);
        }
    }

private:
    Descriptor fd;
    const juce::int64 size;
    juce::int64 position = 0;
};
} // namespace

BoundedFileRead::Outcome BoundedFileRead::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    return readUpTo (file, maxBytes, true, data);
}

BoundedFileRead::Outcome BoundedFileRead::readStart (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    return readUpTo (file, maxBytes, false, data);
}

std::unique_ptr<juce::InputStream> BoundedFileRead::readStream (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock data;

    if (readFile (file, maxBytes, data) != Outcome::ok)
        return nullptr;

    return std::make_unique<juce::MemoryInputStream> (std::move (data));
}

std::unique_ptr<juce::InputStream> BoundedFileRead::openFile (const juce::File& file, juce::int64 maxBytes,
                                                              Outcome& outcome)
{
    Descriptor fd;
    juce::int64 size = 0;
    outcome = openRegular (file, fd, size);

    if (outcome == Outcome::ok && size > maxBytes)
        outcome = Outcome::tooLarge;

    if (outcome != Outcome::ok)
        return nullptr;

    return std::make_unique<RegularFileStream> (fd.release(), size);
}

juce::String BoundedFileRead::readStartText (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock data;

    if (readStart (file, maxBytes, data) != Outcome::ok)
        return {};

    return TextDecoding::fromBytes (data);
}

juce::String BoundedFileRead::readText (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock data;

    if (readFile (file, maxBytes, data) != Outcome::ok)
        return {};

    return TextDecoding::fromBytes (static_cast<const char*> (data.getData()), data.getSize());
}
