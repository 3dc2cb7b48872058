/*
 * Answers the system's current time through one shared clock.
 */
#include "platform/Clock.h"

namespace
{
class SystemClock final : public Clock
{
public:
    juce::Time now() const override { return juce::Time::getCurrentTime(); }
};
} // namespace

Clock& Clock::system()
{
    // Built at the first call, once even when threads race.
    static SystemClock clock;
    return clock;
}
