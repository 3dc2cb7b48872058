#pragma once

#include <cfloat>
#include <cmath>

/** The rule by which device models keep values that come from callers, result files and setup
    files inside what they can store, send and write back: a value that is not a number takes a
    default, everything else is clamped into a range. An infinite value thus becomes the nearest
    end of the range, and a range without an end of its own ends at the largest single-precision
    value, which the setup file writes and reads back unchanged.
*/
struct ValueLimits
{
    static constexpr double unlimited = FLT_MAX;

    double lowest = -unlimited;
    double highest = unlimited;
    double ifNotANumber = 0.0;

    /** The value clamped into lowest .. highest; NaN gives ifNotANumber. */
    double apply (double value) const
    {
        if (std::isnan (value))
            return ifNotANumber;

        return value < lowest ? lowest : (value > highest ? highest : value);
    }

    float apply (float value) const { return static_cast<float> (apply (static_cast<double> (value))); }

    /** Only what is not finite is replaced: NaN by ifNotANumber, an infinity by the nearest end.
        A finite value passes unchanged, also outside the range (for the values that a model
        sends unclamped and clamps only where it stores or sends them). */
    double finite (double value) const
    {
        if (std::isnan (value))
            return ifNotANumber;

        if (value > unlimited)
            return highest;

        if (value < -unlimited)
            return lowest;

        return value;
    }
};
