#pragma once

#include "sim/optimisers/RecordingAnalysis.h"

#include <vector>

namespace sim::optimisers
{
/** The filters the stand-in optimisers choose for a response, deterministically:
    - notches at the highest peaks of the response inside the band that stand more than
      minPeakDb above 0 dB, highest first (ties: lower frequency first), at least a third of an
      octave apart; each cuts the peak's height (at most maxCutDb) as wide as the peak is: its Q
      follows from the peak's width at half its height (from minNotchQ to maxNotchQ), so that a
      room mode is taken back without a dip beside it;
    - for a monitor, high shelf 1 at 5 kHz and low shelf 1 at 100 Hz that take back the mean
      deviation the notches leave above 5 kHz and from 40 to 100 Hz, limited to -6 to +4 dB in
      0.5 dB steps; shelves 2 are left flat. A subwoofer gets no shelves.
    The filter sum is the response of all of them over the axis at 48 kHz. */
struct Correction
{
    struct Notch
    {
        float frequencyHz = 0.0f;
        float gainDb = 0.0f;
        float q = 0.0f;
        int axisIndex = 0;
    };

    struct Shelf
    {
        float frequencyHz = 0.0f;
        float gainDb = 0.0f;
    };

    static constexpr float minPeakDb = 3.0f;
    static constexpr float maxCutDb = 12.0f;
    static constexpr float minNotchQ = 1.0f;
    static constexpr float maxNotchQ = 12.0f;
    static constexpr int minNotchSpacingRows = 16; // a third of an octave on the axis

    std::vector<Notch> notches;
    Shelf highShelf1{5000.0f, 0.0f};
    Shelf highShelf2{10000.0f, 0.0f};
    Shelf lowShelf1{100.0f, 0.0f};
    Shelf lowShelf2{50.0f, 0.0f};
    Response filterSumDb{};

    /** The filters for a response, at most maxNotches notches; shelves only with withShelves. */
    static Correction choose (const Response& response, Band band, int maxNotches, bool withShelves);

    /** The corrected response: measured plus filter sum. */
    Response corrected (const Response& measured) const;
};

/** The peaking section's coefficients at 48 kHz as the woofer-system results give them:
    b0, b1, b2, -a1, -a2, normalised to a0 = 1. */
std::array<double, 5> peakingCoefficients (double frequencyHz, double gainDb, double q, double sampleRate = 48000.0);
} // namespace sim::optimisers
