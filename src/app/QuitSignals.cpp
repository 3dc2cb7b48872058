/*
 * Turns quit signals into a call of the quit function outside the signal handler. During the start
 * the handler calls the given end function instead; after startFinished it only sets a flag and
 * wakes the loop, and afterWake does the rest. The handler can reach no object, so its state lies
 * in file-level atomics that serve one instance at a time.
 */
#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace
{
std::atomic<MessageLoopWake*> loopToWake{nullptr};
std::atomic<bool> signalled{false};
std::atomic<bool> starting{false};
std::atomic<QuitSignals::EndDuringStart> endDuringStart{nullptr};

static_assert (std::atomic<MessageLoopWake*>::is_always_lock_free, "the handler may only touch lock-free atomics");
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

    const int savedErrno = errno; // the wake's write may set it under the code the signal interrupted
    signalled = true;

    if (auto* loop = loopToWake.load())
        loop->wake();

    errno = savedErrno;
}
} // namespace

// Uses only write and _exit, which a signal handler may call; no destructors or exit handlers run.
// SIGTERM, 15, gives exit code 143.
void QuitSignals::endProcess (int signal)
{
    static constexpr char line[] = "orv4: ended by a signal during the start\n";
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, sizeof (line) - 1);
    constexpr int killedBySignal = 128;
    ::_exit (killedBySignal + signal);
}

QuitSignals::QuitSignals (std::function<void()> quitFunction, EndDuringStart end)
    : quit (std::move (quitFunction)), loopWake ([this] { afterWake(); })
{
    // The state is set before the handlers are installed, so a signal arriving at once already
    // finds it complete.
    signalled = false;
    loopToWake = &loopWake;
    endDuringStart = end;
    starting = true;

    for (const int signal : handled)
        std::signal (signal, onQuitSignal);
}

QuitSignals::~QuitSignals()
{
    // The handlers go first, so that no later signal reaches for loopWake while it is destroyed.
    for (const int signal : handled)
        std::signal (signal, SIG_DFL);

    starting = false;
    loopToWake = nullptr;
}

void QuitSignals::startFinished()
{
    starting = false;
}

void QuitSignals::afterWake()
{
    // Signals that came faster than the loop turned are one quit.
    if (signalled.exchange (false) && quit != nullptr)
        quit();
}
