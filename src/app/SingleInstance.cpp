/*
 * Decides by a file lock whether this process is the first one using a folder, and carries command
 * lines from later processes to that one over a Unix socket in the same folder. becomeFirst takes
 * the lock, and only then replaces the socket file and starts the Listener thread; a process that
 * was refused the lock can call passToFirst, which connects, sends its text and closes. That close
 * marks the end of the message, since the stream carries no length. The lock's descriptor stays
 * open for the object's life, because closing it gives the lock up.
 */
#include "app/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr int stopLookMs = 100; // how often a listener without its stop pipe looks for a stop
const char* lockName = "orv4.lock";
const char* socketName = "orv4.sock";

bool fillAddress (sockaddr_un& address, const juce::File& socketFile)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();

    // The path must leave room for the zero that memset put at the end: with Linux's 108-byte
    // sun_path, 107 bytes fit and 108 are refused.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size());
    return true;
}

/** Removes the socket file. Not through juce::File::deleteFile: JUCE takes a socket for a folder
    (the socket's mode bits include the folder bit) and tries to remove it as one, which fails. */
void removeSocketFile (const juce::File& socketFile)
{
    // ENOENT is the ordinary case of nothing to remove, so it is not logged.
    if (::unlink (socketFile.getFullPathName().toRawUTF8()) != 0 && errno != ENOENT)
        juce::Logger::writeToLog ("Single instance: cannot remove " + socketFile.getFullPathName() + ": " +
                                  juce::String (std::strerror (errno)));
}
} // namespace

class SingleInstance::Listener final : public juce::Thread
{
public:
    Listener (int socketToUse, Handler handlerToUse)
        : juce::Thread ("ORV4 instance"), socketFd (socketToUse), handler (std::move (handlerToUse))
    {
        if (::pipe2 (stopPipe, O_CLOEXEC) != 0)
            stopPipe[0] = stopPipe[1] = -1;

        startThread();
    }

    // The flag is set before the byte is written, so the woken loop finds it. The wait has no
    // limit because the thread must be out of poll and accept before the descriptors are closed;
    // it also waits for a handler still running, so a handler must not wait for the thread that
    // destroys this object. Without a pipe the write merely fails, and the loop sees the flag at
    // its next timed look.
    ~Listener() override
    {
        signalThreadShouldExit();
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write (stopPipe[1], &stop, 1);
        waitForThreadToExit (-1);
        ::close (socketFd);

        for (const int end : stopPipe)
            if (end >= 0)
                ::close (end);
    }

    void run() override
    {
        // Sleeps until a later start connects or the stop comes through the pipe; without the
        // pipe it looks for the stop now and then.
        const int waitMs = stopPipe[0] >= 0 ? -1 : stopLookMs;

        while (!threadShouldExit())
        {
            pollfd descriptors[] = {{socketFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};

            // A wake by the stop pipe alone leaves the socket's revents at 0 and goes back to the
            // loop's test, which ends the thread.
            if (::poll (descriptors, stopPipe[0] >= 0 ? 2 : 1, waitMs) <= 0 || descriptors[0].revents == 0)
                continue;

            const int client = ::accept (socketFd, nullptr, nullptr);

            if (client < 0)
                continue;

            // The handler runs before the next accept, so command lines arrive one at a time and
            // in order of connection; a slow handler keeps later clients queued.
            handler (readAll (client));
            ::close (client);
        }
    }

private:
    static juce::String readAll (int client)
    {
        std::string text;
        char buffer[512];
        timeval timeout{1, 0}; // a client that sends nothing is not waited for long
        ::setsockopt (client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

        while (text.size() < static_cast<size_t> (maxCommandLineBytes))
        {
            const auto got = ::recv (client, buffer, sizeof (buffer), 0);

            // Zero is the sender's close, a negative value an error or a second of silence; either
            // way the text so far, even an empty one, is handed on.
            if (got <= 0)
                break;

            text.append (buffer, static_cast<size_t> (got));
        }

        // The last block may overshoot the limit: 4000 bytes followed by 512 make 4512, cut to
        // 4096.
        text.resize (std::min (text.size(), static_cast<size_t> (maxCommandLineBytes)));
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    int socketFd;
    int stopPipe[2] = {-1, -1}; // read, write
    Handler handler;
};

SingleInstance::SingleInstance (const juce::File& runtimeFolder) : folder (runtimeFolder) {}

SingleInstance::~SingleInstance()
{
    // The order matters: the thread ends and its socket closes, then the file goes, and the lock
    // last. Released earlier, the lock could let a new start create its own socket file, which
    // would then be removed here. A process refused the lock has lockFd at -1 and leaves the first
    // one's file alone.
    listener.reset();

    if (lockFd >= 0)
    {
        removeSocketFile (folder.getChildFile (socketName));
        ::close (lockFd); // releases the lock
    }
}

juce::File SingleInstance::defaultRuntimeFolder()
{
    // An empty or relative value is passed over; the fallback carries the user id, such as
    // orv4-1000, to keep users apart.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return juce::File (runtime);

    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("orv4-" + juce::String (static_cast<int> (::getuid())));
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
    return folder;
}

bool SingleInstance::becomeFirst (Handler handler)
{
    folder.createDirectory();
    const auto lockPath = folder.getChildFile (lockName).getFullPathName();
    // An flock belongs to the open file, so a child program that inherited the descriptor would
    // hold the lock after this process ended; O_CLOEXEC prevents that.
    lockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);

    if (lockFd < 0)
        return true; // no lock can be had here: run alone rather than not at all

    // LOCK_NB refuses at once instead of waiting for the holder to end. The system drops the lock
    // with its process, so a lock file left on the disk blocks nobody.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (lockFd);
        lockFd = -1;
        return false;
    }

    // bind refuses a path that exists, so an old file must go first; this may happen only with the
    // lock held, or a running instance would lose its socket.
    const auto socketFile = folder.getChildFile (socketName);
    removeSocketFile (socketFile); // left behind by an instance that ended without cleaning up
    sockaddr_un address;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd >= 0 && fillAddress (address, socketFile) &&
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 4) == 0)
    {
        listener = std::make_unique<Listener> (fd, std::move (handler));
    }
    else
    {
        juce::Logger::writeToLog ("Single instance: no socket in " + folder.getFullPathName() + ": " +
                                  juce::String (std::strerror (errno)));

        if (fd >= 0)
            ::close (fd);
    }

    // Still the first without a socket, since the lock is held; later starts then get false from
    // passToFirst.
    return true;
}

bool SingleInstance::passToFirst (const juce::String& commandLine)
{
    sockaddr_un address;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    bool sent = false;

    if (fillAddress (address, folder.getChildFile (socketName)) &&
        ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
    {
        const auto text = commandLine.toStdString();
        // True means the system took the whole text, not that the handler has run. MSG_NOSIGNAL
        // turns a broken connection into a failed send instead of a SIGPIPE that would end the
        // process.
        sent = ::send (fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t> (text.size());
    }

    ::close (fd);
    return sent;
}
