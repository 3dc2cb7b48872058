#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<int> quitPipe{-1}; // the writing end
std::atomic<bool> starting{false};
std::atomic<QuitSignals::EndDuringStart> endDuringStart{nullptr};

static_assert (std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");
static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free atomics");
static_assert (std::atomic<QuitSignals::EndDuringStart>::is_always_lock_free,
               "the handler may only touch lock-free atomics");

extern "C" void onQuitSignal (int signal)
{
    if (starting.load())
    {
        if (auto* end = endDuringStart.load())
            end (signal);

        return;
    }

    const int savedErrno = errno; // write may set it under the code the signal interrupted
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

void QuitSignals::endProcess (int signal)
{
    static constexpr char line[] = "orv4: ended by a signal during the start\n";
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, sizeof (line) - 1);
    constexpr int killedBySignal = 128;
    ::_exit (killedBySignal + signal);
}

QuitSignals::QuitSignals (std::function<void()> quitFunction, EndDuringStart end) : quit (std::move (quitFunction))
{
    // Non-blocking both ways: signals that come faster than the loop reads are one quit anyway.
    if (::pipe2 (pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0)
        juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { readPipe(); });

    quitPipe = pipeEnds[1];
    endDuringStart = end;
    starting = true;
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);
}

QuitSignals::~QuitSignals()
{
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
    starting = false;
    quitPipe = -1;

    if (pipeEnds[0] >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
    }
}

void QuitSignals::startFinished()
{
    starting = false;
}

void QuitSignals::readPipe()
{
    char bytes[16];
    bool signalled = false;

    while (::read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        signalled = true;

    if (signalled && quit != nullptr)
        quit();
}
