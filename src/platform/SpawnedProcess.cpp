#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

SpawnedProcess::~SpawnedProcess()
{
    kill();

    if (outputFd >= 0)
        ::close (outputFd);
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

    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;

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
        return false;
    }

    pid = child;
    outputFd = ends[0];
    return true;
}

int SpawnedProcess::readOutput (void* buffer, int maxBytes)
{
    if (outputFd < 0 || maxBytes <= 0)
        return -1;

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
