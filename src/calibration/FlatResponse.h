#pragma once

#include "calibration/ResponseRow.h"

#include <array>

/** The calibration graphs' fixed frequency axis and the flat response over it, which a reader
    gives when a result file is missing, so that the graph always has an axis.

    544 frequencies in Hz, ascending, each rounded to six significant digits with halves rounded
    up (not to even: 8015.625 is 8015.63):
      rows 0 to 275    9.1552734375 x 2^(i/48)           9.15527 ... 485.649 Hz
      rows 276 to 542  500.9765625 x 2^((i - 276)/48)    500.977 ... 23335.9 Hz
      row 543          23999.6 Hz
    The step is 1/48 octave within each run. */
namespace FlatResponse
{
constexpr int numRows = 544;

/** The axis, computed once. */
const std::array<float, numRows>& frequencies();

/** 544 rows (f, 0, 0, 0) over the axis. */
ResponseRows rows();

/** A value rounded to six significant digits, halves away from zero. Non-finite values and 0
    are returned as they are. */
double roundToSixDigits (double value);
} // namespace FlatResponse
