/*
 * Blocks the calling thread through one shared, stateless sleeper built on first use; a zero or
 * negative time returns at once.
 */
#include "platform/Sleeper.h"

#include <juce_core/juce_core.h>

namespace
{
class SystemSleeper final : public Sleeper
{
public:
    void sleepMs (int milliseconds) override
    {
        if (milliseconds > 0)
            juce::Thread::sleep (milliseconds);
    }
};
} // namespace

Sleeper& Sleeper::system()
{
    static SystemSleeper sleeper;
    return sleeper;
}
