#include "platform/SpawnedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

SpawnedProcess::~SpawnedProcess()
{
    kill();

    if (outputFd >= 0)
        ::close (outputFd);

    if (endFd >= 0)
        ::close (endFd);
}

bool SpawnedProcess::start (const juce::StringArray& command)
{
    if (pid > 0 || command.isEmpty())
        return false;

    // Everything the child is given is made here, before the spawn.
    std::vector<std::string> texts;
    for (const auto& item : command)
        texts.push_back (item.toStdString());

    std::vector<char*> arguments;
    for (auto& text : texts)
        arguments.push_back (text.data());
    arguments.push_back (nullptr);

    const int end = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (end < 0)
        return false;

    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        ::close (end);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);

    // posix_spawn reports a program it cannot run as its result, and collects the child that tried.
    pid_t child = -1;
    const int error = ::posix_spawn (&child, arguments.front(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    if (error != 0)
    {
        ::close (ends[0]);
        ::close (end);
        return false;
    }

    pid = child;
    outputFd = ends[0];
    endFd = end;
    return true;
}

int SpawnedProcess::readOutput (void* buffer, int maxBytes)
{
    if (outputFd < 0 || maxBytes <= 0)
        return -1;

    if (!ending)
    {
        pollfd watched[2] = {{outputFd, POLLIN, 0}, {endFd, POLLIN, 0}};

        while (::poll (watched, 2, -1) < 0)
            if (errno != EINTR)
                return -1;

        if (watched[1].revents == 0)
            return readWaiting (buffer, maxBytes); // some output, or its end

        // What is waiting now is the rest: what another holder of the pipe writes later is not read.
        int waiting = 0;
        leftToRead = ::ioctl (outputFd, FIONREAD, &waiting) == 0 ? waiting : 0;
        ending = true;
    }

    if (leftToRead <= 0)
        return 0;

    const auto count = readWaiting (buffer, std::min (maxBytes, leftToRead));
    leftToRead = count > 0 ? leftToRead - count : 0;
    return count;
}

void SpawnedProcess::endReading()
{
    if (endFd < 0)
        return;

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (endFd, &one, sizeof (one));
}

int SpawnedProcess::readWaiting (void* buffer, int maxBytes)
{
    for (;;)
    {
        const auto count = ::read (outputFd, buffer, static_cast<size_t> (maxBytes));
        if (count >= 0 || errno != EINTR)
            return static_cast<int> (count);
    }
}

bool SpawnedProcess::isRunning()
{
    return pid > 0 && !ended && !collect (WNOHANG);
}

void SpawnedProcess::kill()
{
    if (pid <= 0 || ended)
        return;

    ::kill (pid, SIGKILL);

    // The system ends a killed program within a few milliseconds: a kernel wait.
    collect (0);
}

bool SpawnedProcess::endedBySignal() const
{
    return ended && !WIFEXITED (status);
}

int SpawnedProcess::getExitCode() const
{
    return ended && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** True once the program has ended and been collected (its status kept). */
bool SpawnedProcess::collect (int options)
{
    for (;;)
    {
        int result = 0;
        const auto found = ::waitpid (pid, &result, options);

        if (found == pid)
        {
            status = result;
            ended = true;
            return true;
        }

        if (found < 0 && errno == EINTR)
            continue;

        // Someone else collected it (no such child): it has ended, how is not known, and that is
        // never taken for a success.
        if (found < 0)
        {
            status = SIGKILL;
            ended = true;
            return true;
        }

        return false;
    }
}
