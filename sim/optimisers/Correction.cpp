/*
 * Turns a measured response into filters and the decibel sum of their effect. choose() takes peaks
 * off the frequency axis, makes notches of them, sets two shelves from what the notches leave, and
 * stores the sum in filterSumDb, which corrected() adds to a response. peakingCoefficients()
 * shares no state with this and works from one notch's numbers.
 */
#include "sim/optimisers/Correction.h"

#include "devices/FilterKind.h"

#include <algorithm>
#include <cmath>

namespace sim::optimisers
{
namespace
{
constexpr double graphSampleRate = 48000.0;
constexpr float shelfLimitLowDb = -6.0f;
constexpr float shelfLimitHighDb = 4.0f;
constexpr float shelfStepDb = 0.5f;
constexpr float highBandLowHz = 5000.0f;
constexpr float highBandHighHz = 16000.0f;
constexpr float lowBandLowHz = 40.0f;
constexpr float lowBandHighHz = 100.0f;
constexpr float gainStepDb = 0.1f;

// The gain opposes the deviation: a mean of +2.3 dB becomes -2.3 and rounds to -2.5 dB. Both
// limits are multiples of the step, so rounding cannot leave the range.
float shelfGainFor (float meanDeviationDb)
{
    const auto gain = std::clamp (-meanDeviationDb, shelfLimitLowDb, shelfLimitHighDb);
    return std::round (gain / shelfStepDb) * shelfStepDb;
}

// Loose to the left and strict to the right, so that a flat top counts once, at its last point. A
// missing neighbour counts as lower.
bool isPeak (const Response& response, size_t i)
{
    return (i == 0 || response[i] >= response[i - 1]) && (i + 1 == response.size() || response[i] > response[i + 1]);
}

/** The Q of a peaking section as wide as the peak at axis point i: its bandwidth in octaves
    between the points where the response falls to half the peak's height (the ends of the axis
    where it does not). */
float qOfPeak (const Response& response, size_t i)
{
    const auto& axis = FlatResponse::frequencies();
    // Half in decibels: a 6 dB peak is measured where it falls to 3 dB. The height must be above
    // 0, which choose() ensures through minPeakDb.
    const auto half = response[i] / 2.0f;
    size_t low = i, high = i;

    while (low > 0 && response[low] > half)
        --low;

    while (high + 1 < response.size() && response[high] > half)
        ++high;

    const auto octaves = std::log2 (static_cast<double> (axis[high]) / axis[low]);
    // One octave gives 1 / (2 * sinh (0.347)), a Q of about 1.41. The floor on the octaves keeps
    // the divisor above zero.
    const auto q = 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * std::max (octaves, 1.0e-3)));
    return static_cast<float> (
        std::clamp (q, static_cast<double> (Correction::minNotchQ), static_cast<double> (Correction::maxNotchQ)));
}

/** The sum of the sections' responses at every axis point. */
Response sumOf (const std::vector<FilterSection>& sections)
{
    const auto& axis = FlatResponse::frequencies();
    Response sum{};

    // Sections in series multiply their gains, so their decibel values add.
    for (size_t i = 0; i < axis.size(); ++i)
        for (const auto& section : sections)
            sum[i] += section.getMagnitudeDb (axis[i]);

    return sum;
}
} // namespace

Correction Correction::choose (const Response& response, Band band, int maxNotches, bool withShelves)
{
    Correction correction;
    const auto& axis = FlatResponse::frequencies();

    std::vector<size_t> peaks;
    for (size_t i = 0; i < axis.size(); ++i)
        if (axis[i] >= band.lowHz && axis[i] <= band.highHz && response[i] > minPeakDb && isPeak (response, i))
            peaks.push_back (i);

    // The peaks are in axis order, which the stable sort keeps among equal heights.
    std::stable_sort (peaks.begin(), peaks.end(), [&] (size_t a, size_t b) { return response[a] > response[b]; });

    for (const auto i : peaks)
    {
        if (static_cast<int> (correction.notches.size()) >= maxNotches)
            break;

        // Higher peaks are placed first, so the lesser of two close ones is dropped: 15 rows apart
        // is too close, 16 is enough.
        const auto tooClose = std::any_of (
            correction.notches.begin(), correction.notches.end(),
            [&] (const Notch& n) { return std::abs (n.axisIndex - static_cast<int> (i)) < minNotchSpacingRows; });
        if (tooClose)
            continue;

        // A 7.26 dB peak gets -7.3 dB, a 15 dB peak the limit of -12 dB.
        const auto cut = std::min (response[i], maxCutDb);
        correction.notches.push_back (
            {axis[i], -std::round (cut / gainStepDb) * gainStepDb, qOfPeak (response, i), static_cast<int> (i)});
    }

    std::vector<FilterSection> sections;
    int index = 0;
    for (const auto& notch : correction.notches)
        sections.push_back (FilterKinds::makeGraphSection (FilterKind::notch, index++, notch.frequencyHz, notch.gainDb,
                                                           notch.q, graphSampleRate));

    if (withShelves)
    {
        // The shelves take back what the notches leave.
        correction.filterSumDb = sumOf (sections);
        // filterSumDb holds the notches alone here, so both shelf gains come from the same notched
        // response and neither sees the other's effect.
        const auto notched = correction.corrected (response);
        correction.highShelf1.gainDb =
            shelfGainFor (RecordingAnalysis::meanOver (notched, highBandLowHz, highBandHighHz));
        correction.lowShelf1.gainDb = shelfGainFor (RecordingAnalysis::meanOver (notched, lowBandLowHz, lowBandHighHz));
    }

    for (const auto* shelf : {&correction.highShelf1, &correction.highShelf2})
        sections.push_back (FilterKinds::makeGraphSection (FilterKind::highShelf, 0, shelf->frequencyHz, shelf->gainDb,
                                                           0.5, graphSampleRate));

    for (const auto* shelf : {&correction.lowShelf1, &correction.lowShelf2})
        sections.push_back (FilterKinds::makeGraphSection (FilterKind::lowShelf, 0, shelf->frequencyHz, shelf->gainDb,
                                                           0.5, graphSampleRate));

    // Replaces any notch-only sum from above, so it has to follow the last section added.
    correction.filterSumDb = sumOf (sections);
    return correction;
}

Response Correction::corrected (const Response& measured) const
{
    Response result{};
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = measured[i] + filterSumDb[i];
    return result;
}

std::array<double, 5> peakingCoefficients (double frequencyHz, double gainDb, double q, double sampleRate)
{
    // The square root of the linear gain, as it acts once in the numerator and once in the
    // denominator. At 0 dB it is 1, both agree and the signal passes unchanged.
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto omega = 2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate;
    const auto alpha = std::sin (omega) / (2.0 * q);
    const auto cosine = std::cos (omega);
    const auto a0 = 1.0 + alpha / a;

    return {(1.0 + alpha * a) / a0, -2.0 * cosine / a0, (1.0 - alpha * a) / a0, 2.0 * cosine / a0,
            -(1.0 - alpha / a) / a0};
}
} // namespace sim::optimisers
