#include "app/QuitSignals.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> quitRequested{false};

extern "C" void onQuitSignal (int)
{
    quitRequested.store (true);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quitFunction) : quit (std::move (quitFunction))
{
    quitRequested = false;
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);
    startTimer (pollMs);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
}

void QuitSignals::timerCallback()
{
    if (quitRequested.exchange (false) && quit != nullptr)
        quit();
}
