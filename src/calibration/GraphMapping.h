#pragma once

#include "calibration/ResponseCurve.h"
#include "devices/FilterSection.h"

#include <vector>

/** The frequency-response graph's arithmetic, without a window: the mapping between frequency,
    gain and pixels, the points a curve's path goes through, and the sum of a set of filters.

    The plot spans 10 Hz to 24 kHz on a logarithmic axis and -20 dB to +20 dB, inside a margin of
    24 pixels on every side of the component. */
namespace GraphMapping
{
constexpr float lowestHz = 10.0f;
constexpr float highestHz = 24000.0f;
constexpr float lowestDb = -20.0f;
constexpr float highestDb = 20.0f;
constexpr int margin = 24;

/** The pointer readout stops here. */
constexpr float readoutHighestHz = 23500.0f;

/** A correction that adds more than this anywhere is warned about. */
constexpr float positiveGainLimitDb = 6.0f;

/** A point in the component's pixels. */
struct PixelPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

/** The plot area of a component of this size: 0 when the side is 48 pixels or less. */
struct Plot
{
    int width = 0;
    int height = 0;

    static Plot forComponent (int componentWidth, int componentHeight);
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

float frequencyToX (const Plot& plot, float frequencyHz);
float gainToY (const Plot& plot, float gainDb);

/** The frequency and gain under a pointer at (x, y) of the component (margins included). */
float xToFrequency (const Plot& plot, float x);
float yToGain (const Plot& plot, float y);

/** What the pointer readout shows, when the pointer lies inside the readable range. */
struct Readout
{
    bool valid = false;
    float frequencyHz = 0.0f;
    float gainDb = 0.0f;
};

/** Nothing for an empty plot, a frequency outside 10 .. 23500 Hz or a gain outside -20 .. +20 dB. */
Readout readoutAt (const Plot& plot, float x, float y);

/** The pixel points of a curve's path: points below 10 Hz and points whose values are not finite
    are skipped; the first point kept is placed at its true gain; every later one only when it lies
    strictly between 10 Hz and 24 kHz, its gain clamped to the plot. */
std::vector<PixelPoint> pathPoints (const Plot& plot, const std::vector<CurvePoint>& points);

/** The summed response of the filters at each frequency, in dB (0 without filters). A frequency
    that is not finite or not above 0 gives 0 dB. */
std::vector<float> sumFilters (const std::vector<FilterSection>& filters, const std::vector<float>& frequencies);

/** True when any value is greater than positiveGainLimitDb (not equal). */
bool exceedsPositiveGainLimit (const std::vector<float>& sums);

/** The grid's frequency lines: 10, 20 .. 90, 100, 200 .. 900, 1k .. 9k, 10k and 20k Hz. */
std::vector<float> gridFrequencies();

/** The label of a labelled grid line (10, 100, 1000, 10000 Hz): "10", "100", "1k", "10k"; empty for
    the dashed ones. */
juce::String gridLabel (float frequencyHz);
} // namespace GraphMapping
