#include "network/CaptureLevelMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fullScale = 32767.0;

double decibels (double value)
{
    return value > 0.0 ? std::max (CaptureLevelMeter::floorDb, 20.0 * std::log10 (value)) : CaptureLevelMeter::floorDb;
}
} // namespace

void CaptureLevelMeter::append (const std::vector<int16_t>& buffer, int values, int channels)
{
    const int frames = values / channels;
    takeIn (buffer, frames / 2, channels);
    publish (frames);
}

void CaptureLevelMeter::rescan (const std::vector<int16_t>& buffer, int values, int channels)
{
    scannedEnd = firstFrame;
    peak = floorDb;
    sumOfSquares = 0.0;
    append (buffer, values, channels);
}

void CaptureLevelMeter::takeIn (const std::vector<int16_t>& buffer, int endFrame, int channels)
{
    // The peak starts below any sample, so it is the largest sample of the range.
    const int lastFrame = std::min (endFrame, static_cast<int> (buffer.size()) / channels);

    for (; scannedEnd < lastFrame; ++scannedEnd)
    {
        const double value = buffer[static_cast<size_t> (scannedEnd * channels)] / fullScale;
        peak = std::max (peak, value);
        sumOfSquares += value * value;
    }
}

void CaptureLevelMeter::publish (int frames)
{
    Level now;

    if (frames > minimumFrames)
    {
        now.peakDb = decibels (peak);
        // The average is the RMS level of the same samples (a full-scale sine reads -3 dB).
        now.averageDb = decibels (std::sqrt (sumOfSquares / (scannedEnd - firstFrame)));
    }

    std::lock_guard<std::mutex> guard (levelLock);
    level = now;
}

CaptureLevelMeter::Level CaptureLevelMeter::getLevel() const
{
    std::lock_guard<std::mutex> guard (levelLock);
    return level;
}
