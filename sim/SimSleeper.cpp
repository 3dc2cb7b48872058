/*
 * Keeps a record of pauses instead of waiting; one mutex guards the list and the callback, and the
 * list's new length is the number passed on.
 */
#include "sim/SimSleeper.h"

namespace sim
{
void SimSleeper::sleepMs (int milliseconds)
{
    std::function<void (int)> callback;
    int number = 0;

    {
        std::lock_guard<std::mutex> guard (lock);
        pauses.push_back (milliseconds);
        elapsedMs += milliseconds > 0 ? milliseconds : 0;
        callback = onPause;
        number = static_cast<int> (pauses.size());
    }

    // Runs after the lock is released, as the callback may call getPauses() or reset(), which take
    // the same mutex.
    if (callback != nullptr)
        callback (number);
}

void SimSleeper::setOnPause (std::function<void (int)> callback)
{
    std::lock_guard<std::mutex> guard (lock);
    onPause = std::move (callback);
}

std::vector<int> SimSleeper::getPauses() const
{
    std::lock_guard<std::mutex> guard (lock);
    return pauses;
}

void SimSleeper::reset()
{
    std::lock_guard<std::mutex> guard (lock);
    pauses.clear();
    elapsedMs = 0;
}
} // namespace sim
