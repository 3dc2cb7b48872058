#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/** A FIFO with a writer waiting at it: the writer's open returns only once someone opens the FIFO
    to read; it then writes a few bytes and closes, so that a reader ends. Whether the code under
    test opened the FIFO is seen without a wait: release() opens it to read without blocking (where
    it is now: the code under test may have moved it), and the writer notes which open came first. */
class FifoWriter
{
public:
    explicit FifoWriter (const juce::File& fifoToMake) : fifo (fifoToMake)
    {
        made = ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0;

        // A handle on the FIFO itself that opens nothing: release() reopens the FIFO through it.
        if (made)
            handle = ::open (fifo.getFullPathName().toRawUTF8(), O_PATH | O_CLOEXEC);

        if (made)
            writer = std::thread (
                [this]
                {
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
                    openedByOthers = !released.load();

                    if (fd >= 0)
                    {
                        (void)!::write (fd, "fifo", 4);
                        ::close (fd);
                    }
                });
    }

    ~FifoWriter()
    {
        release();

        if (handle >= 0)
            ::close (handle);
    }

    bool wasMade() const { return made; }

    /** Lets the writer go (when no one opened the FIFO yet) and waits for it; true when someone
        other than this release opened the FIFO to read. */
    bool release()
    {
        if (writer.joinable())
        {
            released = true;
            const auto path = "/proc/self/fd/" + std::to_string (handle);
            const int reader = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();

            if (reader >= 0)
                ::close (reader);
        }

        return openedByOthers.load();
    }

private:
    const juce::File fifo;
    bool made = false;
    int handle = -1;
    std::atomic<bool> released{false}, openedByOthers{false};
    std::thread writer;
};
