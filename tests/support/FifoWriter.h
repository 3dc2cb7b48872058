#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/** A FIFO with a writer waiting at it: the writer's open returns only once someone opens the FIFO
    to read; it then writes a few bytes and closes, so that a reader ends. The FIFO counts as made
    only once the writer sleeps in its open (seen in /proc), since a reader that came and went
    before the writer got there would leave no trace. Whether the code under test opened the FIFO
    is then seen without a wait: only an open to read wakes the writer. */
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
                    // A reader gone before the write: the write fails, and the test goes on.
                    sigset_t pipeSignal;
                    sigemptyset (&pipeSignal);
                    sigaddset (&pipeSignal, SIGPIPE);
                    pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);

                    writerThread = static_cast<int> (::syscall (SYS_gettid));
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);

                    if (fd >= 0)
                    {
                        (void)!::write (fd, "fifo", 4);
                        ::close (fd);
                    }
                });

        made = made && waitUntilTheWriterSleepsInItsOpen();
    }

    ~FifoWriter()
    {
        release();

        if (handle >= 0)
            ::close (handle);
    }

    bool wasMade() const { return made; }

    /** True when someone opened the FIFO to read since it was made; lets the writer go (when no one
        did yet) and waits for it. */
    bool release()
    {
        if (writer.joinable())
        {
            openedByOthers = !writerSleepsInItsOpen();
            const auto path = "/proc/self/fd/" + std::to_string (handle);
            const int reader = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();

            if (reader >= 0)
                ::close (reader);
        }

        return openedByOthers;
    }

private:
    /** Within a bound, so that a system without these files of /proc fails the test rather than
        hanging it. */
    bool waitUntilTheWriterSleepsInItsOpen() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (!writerSleepsInItsOpen())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    /** The writer's thread is asleep in the open system call. Woken by a reader's open, it is
        runnable at once, before it gets a core to return from the call. */
    bool writerSleepsInItsOpen() const
    {
        const int tid = writerThread.load();

        if (tid <= 0)
            return false;

        const auto task = "/proc/self/task/" + std::to_string (tid);
        long call = -1;
        std::ifstream (task + "/syscall") >> call;
        std::string stat;
        std::getline (std::ifstream (task + "/stat"), stat);
        const auto state = stat.find (") ");
        return call == SYS_openat && state != std::string::npos && stat.compare (state + 2, 1, "S") == 0;
    }

    const juce::File fifo;
    bool made = false;
    int handle = -1;
    bool openedByOthers = false;
    std::atomic<int> writerThread{0};
    std::thread writer;
};
