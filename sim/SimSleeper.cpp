#include "sim/SimSleeper.h"

namespace sim
{
void SimSleeper::sleepMs (int milliseconds)
{
    std::lock_guard<std::mutex> guard (lock);
    pauses.push_back (milliseconds);
    elapsedMs += milliseconds > 0 ? milliseconds : 0;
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
