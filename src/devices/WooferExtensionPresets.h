#pragma once

/** The preset contents of a woofer extension's BW and FW coefficient sets, one table per set for
    each bass-extension mode; the mode's tables fill the sets until a woofer-system calibration
    replaces them.

    A table holds one row per entry of the set. A row is one biquad section at 48000 Hz with a0 = 1:
    b0, b1, b2, -a1, -a2, the feedback terms negated as they go on the wire. A unity row is
    1, 0, 0, -0, -0 (negative zeros, kept as such when written out).

    Mode 0 ("Complementary") has unity rows only; modes 1 to 4 have their own tables; any other
    mode, -1 included, uses the tables of mode 1.

    The tables are written by tools/presets/generate_presets.py.
*/
namespace WooferExtensionPresets
{
enum class Bank
{
    BW, // the set sent with opcode 0x10 sub 0x11
    FW  // the set sent with opcode 0x10 sub 0x12
};

constexpr int numRows = 20;  // entries 0 to 19 of a BW or FW set
constexpr int numValues = 5; // b0, b1, b2, -a1, -a2

using Row = double[numValues];
using Table = Row[numRows];

/** True for mode 0, whose tables hold only unity rows. */
bool isUnityMode (int mode);

/** The twenty rows that `mode` puts into the set of `bank`. */
const Table& table (Bank bank, int mode);

/** Row `rowIndex` of that table. A row index outside 0 to 19 gives a unity row and a log line. */
const Row& row (Bank bank, int mode, int rowIndex);
} // namespace WooferExtensionPresets
