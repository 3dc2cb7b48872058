/*
 * Sleeps in slices with the stop looked at between them: 25 ms becomes 10, 10 and 5.
 */
#include "platform/JobStop.h"

#include <algorithm>

bool JobStop::waitUnlessRequested (int milliseconds, Sleeper& sleeper) const
{
    for (int left = milliseconds; left > 0 && !requested();)
    {
        const int slice = std::min (left, pollMs);
        sleeper.sleepMs (slice);
        left -= slice;
    }

    return !requested();
}
