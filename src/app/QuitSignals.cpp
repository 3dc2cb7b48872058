#include "app/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace
{
std::atomic<bool> quitRequested{false};
std::atomic<bool> starting{false};
std::atomic<QuitSignals::EndDuringStart> endDuringStart{nullptr};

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

    quitRequested.store (true);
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
    quitRequested = false;
    endDuringStart = end;
    starting = true;
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);
    startTimer (pollMs);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
    starting = false;
}

void QuitSignals::startFinished()
{
    starting = false;
}

void QuitSignals::timerCallback()
{
    if (quitRequested.exchange (false) && quit != nullptr)
        quit();
}
