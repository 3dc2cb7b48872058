#include "platform/DesktopOpener.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace
{
constexpr const char* openerProgram = "xdg-open";

/** xdg-open's own exit status for "a required tool could not be found". */
constexpr int noToolStatus = 3;

DesktopOpener::Failure failureOfStatus (int status)
{
    if (WIFEXITED (status))
    {
        const int code = WEXITSTATUS (status);
        return {code == noToolStatus ? DesktopOpener::noProgramText : DesktopOpener::programFailedText,
                juce::String (openerProgram) + " ended with status " + juce::String (code)};
    }

    return {DesktopOpener::programFailedText,
            juce::String (openerProgram) + " ended by signal " + juce::String (WTERMSIG (status))};
}
} // namespace

DesktopOpener::~DesktopOpener()
{
    stopTimer();
}

DesktopOpener::Failure DesktopOpener::open (const juce::String& argument, Failed failed)
{
    std::string program (openerProgram), text (argument.toStdString());
    char* arguments[] = {program.data(), text.data(), nullptr};
    pid_t pid = 0;

    // posix_spawnp reports a program it cannot run as its result, and takes back the child that
    // tried: nothing is left running then.
    if (const int error = ::posix_spawnp (&pid, openerProgram, nullptr, nullptr, arguments, environ); error != 0)
        return {notStartedText, juce::String (openerProgram) + ": " + juce::String (std::strerror (error))};

    running.push_back ({pid, std::move (failed)});

    if (!isTimerRunning())
        startTimer (watchIntervalMs);

    return {};
}

void DesktopOpener::timerCallback()
{
    std::vector<Failure> failures;
    std::vector<Failed> told;

    for (auto it = running.begin(); it != running.end();)
    {
        int status = 0;
        const pid_t ended = ::waitpid (it->pid, &status, WNOHANG);

        if (ended == 0 || (ended < 0 && errno == EINTR))
        {
            ++it;
            continue;
        }

        if (ended == it->pid && !(WIFEXITED (status) && WEXITSTATUS (status) == 0) && it->failed)
        {
            failures.push_back (failureOfStatus (status));
            told.push_back (std::move (it->failed));
        }

        it = running.erase (it);
    }

    if (running.empty())
        stopTimer();

    // Told last: a callback may open a box, or this opener may go with what it closes.
    for (size_t i = 0; i < told.size(); ++i)
        told[i](failures[i]);
}
