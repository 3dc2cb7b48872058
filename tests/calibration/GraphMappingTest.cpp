/*
 * Checks the arithmetic behind the response graph: component size to plot, frequency and gain to
 * pixels and back, and curve points to a drawable path. Frequency runs logarithmically from 10 Hz
 * to 24 kHz and gain linearly from +20 dB at the top to -20 dB at the bottom. Most checks share
 * one 400 by 200 plot, so their pixel numbers all follow from its margins. The filter sums, the
 * gain limit and the grid lines need no plot.
 */
#include "calibration/GraphMapping.h"
#include "calibration/FlatResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace GraphMapping;

// A margin of 24 pixels on each side leaves x 24 to 376 and y 24 to 176 for the curve.
const Plot plot400x200 = Plot::forComponent (400, 200);

FilterSection notch (double frequency, double gain, double q)
{
    FilterSection s;
    s.type = FilterSection::notch;
    s.frequency = frequency;
    s.gain = gain;
    s.q = q;
    // This call takes no arguments, so type, frequency, gain and Q must be set before it.
    s.computeCoefficients();
    return s;
}
} // namespace

TEST (GraphMappingTest, MapsFrequencyAndGainToThePlotOfA400By200Graph)
{
    EXPECT_EQ (plot400x200.width, 352);
    EXPECT_EQ (plot400x200.height, 152);
    // log(1000 / 10) / log(24000 / 10) is about 0.592; times 352 and plus the 24 pixel margin that
    // is 232.3, cut to 232.
    EXPECT_EQ ((int)frequencyToX (plot400x200, 1000.0f), 232);
    EXPECT_NEAR (frequencyToX (plot400x200, 10.0f), 24.0f, 1e-4f);
    EXPECT_NEAR (frequencyToX (plot400x200, 24000.0f), 376.0f, 1e-3f);
    EXPECT_FLOAT_EQ (gainToY (plot400x200, 0.0f), 100.0f);
    // 40 dB over 152 pixels is 3.8 pixels per dB, so +10 dB lies 38 pixels above the middle at
    // 100.
    EXPECT_FLOAT_EQ (gainToY (plot400x200, 10.0f), 62.0f);
    EXPECT_FLOAT_EQ (gainToY (plot400x200, -10.0f), 138.0f);
    EXPECT_FLOAT_EQ (gainToY (plot400x200, 20.0f), 24.0f);

    // The pointer readout inverts the mapping.
    EXPECT_NEAR (xToFrequency (plot400x200, frequencyToX (plot400x200, 1000.0f)), 1000.0f, 0.01f);
    EXPECT_NEAR (yToGain (plot400x200, gainToY (plot400x200, 7.5f)), 7.5f, 1e-4f);
}

TEST (GraphMappingTest, ASmallComponentHasAnEmptyPlotAndNoReadout)
{
    // 48 is both margins together, so no plot is left at that size or below. Going back from
    // pixels must still give finite numbers there, although the width or height to divide by is
    // zero.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{48, 200}, {400, 48}, {0, 0}, {-5, 300}})
    {
        const auto p = Plot::forComponent (w, h);
        EXPECT_TRUE (p.isEmpty()) << w << "x" << h;
        EXPECT_FALSE (readoutAt (p, 100.0f, 100.0f).valid) << w << "x" << h;
        EXPECT_TRUE (std::isfinite (xToFrequency (p, 100.0f)));
        EXPECT_TRUE (std::isfinite (yToGain (p, 100.0f)));
    }

    // One pixel more than the margins, 49 - 48 = 1, is already a plot.
    EXPECT_FALSE (Plot::forComponent (49, 49).isEmpty());
}

TEST (GraphMappingTest, ReadoutOnlyInsideTheReadableRange)
{
    const auto at1k = readoutAt (plot400x200, frequencyToX (plot400x200, 1000.0f), 100.0f);
    ASSERT_TRUE (at1k.valid);
    EXPECT_NEAR (at1k.frequencyHz, 1000.0f, 0.1f);
    EXPECT_NEAR (at1k.gainDb, 0.0f, 1e-4f);

    EXPECT_FALSE (readoutAt (plot400x200, 20.0f, 100.0f).valid) << "left of 10 Hz";
    // 23600 Hz lies at about x 375.2, still inside the plot, so it is the 23500 Hz limit that
    // refuses it and not the right edge.
    EXPECT_FALSE (readoutAt (plot400x200, frequencyToX (plot400x200, 23600.0f), 100.0f).valid) << "right of 23500 Hz";
    EXPECT_FALSE (readoutAt (plot400x200, 200.0f, 20.0f).valid) << "above +20 dB";
    EXPECT_FALSE (readoutAt (plot400x200, 200.0f, 180.0f).valid) << "below -20 dB";
}

TEST (GraphMappingTest, PathSkipsLowAndBadPointsKeepsTheFirstUnclampedAndClampsTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four of the twelve survive: 10, 100, 300 and 500 Hz. The 10 Hz point comes first and is
    // accepted on the bound itself, with its +30 dB at y = 100 - 114 = -14, above the plot. Points
    // with a non-finite value are dropped rather than clamped.
    const std::vector<CurvePoint> points{{5.0f, 0.0f},    {nan, 0.0f},      {-3.0f, 0.0f},    {10.0f, 30.0f},
                                         {100.0f, 25.0f}, {200.0f, nan},    {300.0f, -40.0f}, {0.0f, 1.0f},
                                         {1000.0f, inf},  {24000.0f, 0.0f}, {30000.0f, 0.0f}, {500.0f, 0.0f}};
    const auto path = pathPoints (plot400x200, points);

    ASSERT_EQ (path.size(), 4u);
    EXPECT_FLOAT_EQ (path[0].x, 24.0f);
    EXPECT_FLOAT_EQ (path[0].y, gainToY (plot400x200, 30.0f)) << "the first point at its true gain";
    EXPECT_FLOAT_EQ (path[1].y, 24.0f) << "+25 dB on the top edge";
    EXPECT_FLOAT_EQ (path[2].y, 176.0f) << "-40 dB on the bottom edge";
    EXPECT_FLOAT_EQ (path[3].x, frequencyToX (plot400x200, 500.0f)) << "24 kHz and above are not drawn";

    // A later point at exactly 10 Hz is not drawn (both bounds excluded).
    EXPECT_EQ (pathPoints (plot400x200, {{20.0f, 0.0f}, {10.0f, 0.0f}}).size(), 1u);
    EXPECT_TRUE (pathPoints (plot400x200, {}).empty());
}

TEST (GraphMappingTest, ThePresetsAxisStartsItsPathAtItsEighthEntry)
{
    const auto& axis = FlatResponse::frequencies();
    EXPECT_FLOAT_EQ (axis[7], 10.1291f);
    EXPECT_FLOAT_EQ (axis[275], 485.649f);
    EXPECT_FLOAT_EQ (axis[276], 500.977f);
    EXPECT_FLOAT_EQ (axis[542], 23335.9f);
    EXPECT_FLOAT_EQ (axis[543], 23999.6f);

    std::vector<CurvePoint> points;

    for (auto f : axis)
        points.push_back ({f, 0.0f});

    const auto path = pathPoints (plot400x200, points);
    // Entries 0 to 6 lie below 10 Hz and are skipped; the last entry, 23999.6 Hz, is still under
    // 24 kHz and stays.
    ASSERT_EQ (path.size(), 544u - 7u);
    EXPECT_FLOAT_EQ (path.front().x, frequencyToX (plot400x200, 10.1291f));
}

TEST (GraphMappingTest, SumsTheFiltersAndSkipsUnusableFrequencies)
{
    const std::vector<FilterSection> filters{notch (1000.0, 6.0, 1.0), notch (1000.0, -3.0, 1.0)};
    // The result keeps one sum per frequency, so an unusable frequency yields 0 dB in its place
    // and later sums stay aligned. At 1000 Hz both centres meet: 6 - 3 = 3 dB.
    const auto sums = sumFilters (filters, {1000.0f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f});

    ASSERT_EQ (sums.size(), 5u);
    EXPECT_NEAR (sums[0], 3.0f, 0.01f);
    EXPECT_EQ (sums[1], 0.0f);
    EXPECT_EQ (sums[2], 0.0f);
    EXPECT_EQ (sums[3], 0.0f);
    EXPECT_NEAR (sums[4], 0.0f, 0.05f);

    // No filters: 0 dB everywhere.
    for (auto s : sumFilters ({}, {100.0f, 1000.0f}))
        EXPECT_EQ (s, 0.0f);

    // Hand-edited sections (Q 0, frequency 0, above 24 kHz) still give finite sums.
    const std::vector<FilterSection> odd{notch (1000.0, -6.0, 0.0), notch (0.0, -6.0, 1.0), notch (30000.0, 6.0, 1.0)};

    for (auto s : sumFilters (odd, {20.0f, 1000.0f, 20000.0f}))
        EXPECT_TRUE (std::isfinite (s));
}

TEST (GraphMappingTest, WarnsOnlyAboveSixDecibels)
{
    // The limit itself is allowed: exactly 6 dB gives no warning.
    EXPECT_FALSE (exceedsPositiveGainLimit ({0.0f, 6.0f, -20.0f}));
    EXPECT_TRUE (exceedsPositiveGainLimit ({0.0f, 6.01f}));
    EXPECT_FALSE (exceedsPositiveGainLimit ({}));
}

TEST (GraphMappingTest, GridLinesAndTheirLabels)
{
    const auto lines = gridFrequencies();
    // Nine lines from 10 to 90 Hz, nine from 100, nine from 1000, then 10 and 20 kHz make 29; the
    // decades alone carry a label.
    ASSERT_EQ (lines.size(), 29u);
    EXPECT_EQ (lines.front(), 10.0f);
    EXPECT_EQ (lines.back(), 20000.0f);

    juce::StringArray labels;

    for (auto f : lines)
        if (gridLabel (f).isNotEmpty())
            labels.add (gridLabel (f));

    EXPECT_EQ (labels.joinIntoString (","), "10,100,1k,10k");
}
