#include "cloud/TransferPace.h"

TransferPace::TransferPace (HttpSpeedFloor speedFloor) : floor (speedFloor) {}

bool TransferPace::isTooSlow (juce::int64 nowMs, juce::int64 movedBytes, bool bodyUnderWay)
{
    if (tooSlow || !floor.isSet())
        return tooSlow;

    if (!bodyUnderWay)
    {
        windowOpen = false;
        return false;
    }

    if (!windowOpen || nowMs - windowStartMs >= floor.windowMs)
    {
        // The floor's bytes for the time the window took (a late look judges a longer window).
        const auto due = static_cast<juce::int64> (floor.bytesPerSecond) * (nowMs - windowStartMs) / 1000;
        tooSlow = windowOpen && movedBytes - windowStartBytes < due;
        windowOpen = true;
        windowStartMs = nowMs;
        windowStartBytes = movedBytes;
    }

    return tooSlow;
}
