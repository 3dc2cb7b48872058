/*
 * Builds the axis from two runs of logarithmic steps and one closing value, then lays zero rows
 * over it. axisValue computes a row's unrounded frequency, frequencies rounds and keeps the whole
 * axis on first use, and rows copies it into a new list on each call.
 */
#include "calibration/FlatResponse.h"

#include <cmath>

namespace
{
constexpr int firstRunRows = 276;                // rows 0 to 275
constexpr int secondRunLastRow = 542;            // rows 276 to 542
constexpr double firstRunStartHz = 9.1552734375; // 48000 / 2^16 x 12.5
constexpr double secondRunStartHz = 500.9765625; // 48000 / 2^16 x 684
constexpr double lastRowHz = 23999.6;            // just below half the sample rate
constexpr double stepsPerOctave = 48.0;
constexpr int significantDigits = 6;

double axisValue (int row)
{
    if (row < firstRunRows)
        return firstRunStartHz * std::pow (2.0, row / stepsPerOctave);

    if (row <= secondRunLastRow)
        return secondRunStartHz * std::pow (2.0, (row - firstRunRows) / stepsPerOctave);

    return lastRowHz;
}
} // namespace

double FlatResponse::roundToSixDigits (double value)
{
    // Zero has to leave here, since its logarithm is minus infinity and cannot be converted to an
    // int.
    if (!std::isfinite (value) || value == 0.0)
        return value;

    const auto magnitude = std::abs (value);
    const auto exponent = static_cast<int> (std::floor (std::log10 (magnitude)));
    // Scales the value to six digits before the decimal point: 8015.625 has exponent 3 and scale
    // 100, so 801562.5 becomes 801563 and returns as 8015.63.
    const auto scale = std::pow (10.0, significantDigits - 1 - exponent);
    const auto rounded = std::floor (magnitude * scale + 0.5) / scale;
    return value < 0.0 ? -rounded : rounded;
}

const std::array<float, FlatResponse::numRows>& FlatResponse::frequencies()
{
    static const std::array<float, numRows> axis = []
    {
        std::array<float, numRows> values{};
        for (int row = 0; row < numRows; ++row)
            values[static_cast<size_t> (row)] = static_cast<float> (roundToSixDigits (axisValue (row)));
        return values;
    }();

    return axis;
}

ResponseRows FlatResponse::rows()
{
    ResponseRows rows;
    rows.reserve (numRows);

    for (const auto frequency : frequencies())
        rows.push_back ({frequency, 0.0f, 0.0f, 0.0f});

    return rows;
}
