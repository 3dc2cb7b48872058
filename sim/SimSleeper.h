#pragma once

#include "platform/Sleeper.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sim
{
/** A Sleeper that does not wait: it adds each pause to a simulated clock and remembers it,
    so tests can check the pauses an operation makes without spending the time. */
class SimSleeper final : public Sleeper
{
public:
    void sleepMs (int milliseconds) override;

    /** Total simulated milliseconds slept so far. */
    long long getElapsedMs() const { return elapsedMs.load(); }

    /** Every pause, in order. */
    std::vector<int> getPauses() const;

    void reset();

    /** Called after each pause with its number (1 = the first after construction or reset), on
        the sleeping thread: tests make things happen in the middle of an operation's waits. */
    void setOnPause (std::function<void (int)> callback);

private:
    std::function<void (int)> onPause;
    std::atomic<long long> elapsedMs{0};
    mutable std::mutex lock;
    std::vector<int> pauses;
};
} // namespace sim
