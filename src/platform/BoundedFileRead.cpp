#include "platform/BoundedFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Closes the descriptor when the read ends, however it ends. */
struct Descriptor
{
    explicit Descriptor (int fd) : value (fd) {}
    ~Descriptor()
    {
        if (value >= 0)
            ::close (value);
    }

    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int value;
};
} // namespace

BoundedFileRead::Outcome BoundedFileRead::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    // Looked at before it is opened: opening a FIFO would wake a writer waiting at it (or, without
    // O_NONBLOCK, wait for one). Then opened without waiting and asked again what it is: what is
    // read is what was looked at, even when the path changes in between.
    struct stat named
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &named) == 0 && !S_ISREG (named.st_mode))
        return Outcome::missing;

    const Descriptor fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (fd.value < 0)
        return errno == ENOENT || errno == ENOTDIR ? Outcome::missing : Outcome::unreadable;

    struct stat info
    {
    };

    if (::fstat (fd.value, &info) != 0)
        return Outcome::unreadable;

    if (!S_ISREG (info.st_mode))
        return Outcome::missing;

    if (static_cast<juce::uint64> (info.st_size) > maxBytes)
        return Outcome::tooLarge;

    // One byte more than the limit is asked for, so that a file that grows while it is read is
    // caught too.
    data.setSize (static_cast<size_t> (info.st_size) + 1);
    size_t got = 0;

    for (;;)
    {
        if (got == data.getSize())
        {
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
