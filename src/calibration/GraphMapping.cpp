/*
 * Converts between audio values and component pixels, and prepares curves and filter sums for
 * drawing on that scale. A Plot carries the drawable size into each mapping; pathPoints uses the
 * forward pair, readoutAt the inverse pair. The forward mappings check nothing, so pathPoints
 * drops unusable points before calling them.
 */
#include "calibration/GraphMapping.h"

#include <cmath>

namespace GraphMapping
{
namespace
{
const float logSpan = std::log (highestHz / lowestHz);
constexpr float gainSpan = highestDb - lowestDb;

bool isUsableFrequency (float f)
{
    return std::isfinite (f) && f > 0.0f;
}
} // namespace

Plot Plot::forComponent (int componentWidth, int componentHeight)
{
    Plot plot;
    plot.width = componentWidth > 2 * margin ? componentWidth - 2 * margin : 0;
    plot.height = componentHeight > 2 * margin ? componentHeight - 2 * margin : 0;
    return plot;
}

float frequencyToX (const Plot& plot, float frequencyHz)
{
    // The frequency must be above 0 for the logarithm. With a width of 1000, 10 Hz lands on 24 and
    // 24 kHz on 1024.
    return std::log (frequencyHz / lowestHz) / logSpan * (float)plot.width + (float)margin;
}

float gainToY (const Plot& plot, float gainDb)
{
    const auto h = (float)plot.height;
    // Pixels grow downwards, so the gain is subtracted: with a height of 400, +20 dB lands on 24,
    // 0 dB on 224 and -20 dB on 424.
    return h - (gainDb - lowestDb) * h / gainSpan + (float)margin;
}

float xToFrequency (const Plot& plot, float x)
{
    if (plot.width <= 0)
        return lowestHz;

    return lowestHz * std::pow (highestHz / lowestHz, (x - (float)margin) / (float)plot.width);
}

float yToGain (const Plot& plot, float y)
{
    if (plot.height <= 0)
        return 0.0f;

    const auto h = (float)plot.height;
    // Counts from the 0 dB line at half height: with a height of 400, y = 124 is 100 pixels above
    // it at 10 pixels per dB, hence 10 dB.
    return (h / 2.0f - (y - (float)margin)) / (h / gainSpan);
}

Readout readoutAt (const Plot& plot, float x, float y)
{
    Readout readout;

    if (plot.isEmpty())
        return readout;

    const auto f = xToFrequency (plot, x);

    // Written as a negated range so that a NaN is rejected as well.
    if (!(f >= lowestHz && f <= readoutHighestHz))
        return readout;

    const auto g = yToGain (plot, y);

    if (!(g >= lowestDb && g <= highestDb))
        return readout;

    readout.valid = true;
    readout.frequencyHz = f;
    readout.gainDb = g;
    return readout;
}

std::vector<PixelPoint> pathPoints (const Plot& plot, const std::vector<CurvePoint>& points)
{
    std::vector<PixelPoint> result;
    result.reserve (points.size());

    for (const auto& p : points)
    {
        if (!(isUsableFrequency (p.x) && std::isfinite (p.y)) || p.x < lowestHz)
            continue;

        // The first point kept starts the path and bypasses the limits below, so a point at
        // exactly 10 Hz can appear only here.
        if (result.empty())
        {
            result.push_back ({frequencyToX (plot, p.x), gainToY (plot, p.y)});
            continue;
        }

        if (p.x > lowestHz && p.x < highestHz)
            result.push_back ({frequencyToX (plot, p.x), gainToY (plot, juce::jlimit (lowestDb, highestDb, p.y))});
    }

    return result;
}

std::vector<float> sumFilters (const std::vector<FilterSection>& filters, const std::vector<float>& frequencies)
{
    std::vector<float> sums (frequencies.size(), 0.0f);

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const auto f = frequencies[i];

        // Skipping leaves the 0 in place, so sums and frequencies stay matched by index.
        if (!isUsableFrequency (f))
            continue;

        float sum = 0.0f;

        for (const auto& filter : filters)
            sum += filter.getMagnitudeDb (f);

        sums[i] = std::isfinite (sum) ? sum : 0.0f;
    }

    return sums;
}

bool exceedsPositiveGainLimit (const std::vector<float>& sums)
{
    for (auto s : sums)
        if (s > positiveGainLimitDb)
            return true;

    return false;
}

std::vector<float> gridFrequencies()
{
    std::vector<float> result;

    for (float decade = 10.0f; decade < 10000.0f; decade *= 10.0f)
        for (int k = 1; k <= 9; ++k)
            result.push_back (decade * (float)k);

    result.push_back (10000.0f);
    result.push_back (20000.0f);
    return result;
}

juce::String gridLabel (float frequencyHz)
{
    // Exact comparison holds because the grid's decades are whole numbers that a float represents
    // exactly.
    for (int decade : {10, 100, 1000, 10000})
        if (frequencyHz == (float)decade)
            return decade >= 1000 ? juce::String (decade / 1000) + "k" : juce::String (decade);

    return {};
}
} // namespace GraphMapping
