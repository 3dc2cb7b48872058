#pragma once

#include <juce_core/juce_core.h>

/** Where a device stands on the hexagonal room grid (ring, index, layer) and what its cell means:
    the label of the cell (cells counted from the front centre, index 0, of each ring), the digital
    channel a monitor there listens to by default, and the calibration pairing number that mirror
    cells share.
*/
struct DevicePlacement
{
    static constexpr int unplacedCell = -1; // ring and index of the "UnPlaced" cell
    static constexpr int notUsedCell = -10; // ring and index of the "Not Used" cell
    static constexpr int defaultLayer = 1;
    static constexpr int maxLabelledRing = 5; // rings 0 to 5 have labelled cells

    static constexpr int digitalChannelA = 1;
    static constexpr int digitalChannelB = 2;

    /** The label of a cell ("Center ", "Right Side " ...) and its default digital channel. */
    struct CellLabel
    {
        const char* text;
        int digitalChannel;
    };

    /** The label of a cell; nullptr for a cell outside the labelled rings (no label, no channel). */
    static const CellLabel* labelOf (int ring, int index);

    /** The calibration pairing number of a cell (ring 0 and the cells 0 and 3r of ring r: 0;
        otherwise base(r) + min(index, 6r - index)); -1 for a cell the pairing does not cover,
        whose device keeps the number it has. */
    static int calibrationPairOf (int ring, int index);

    /** Unplaced or not used: ring and index both negative. */
    bool isOffTheGrid() const { return ring < 0 && index < 0; }

    /** Any of ring, index and layer negative: the device is in no group. */
    bool isOutsideGroups() const { return ring < 0 || index < 0 || layer < 0; }

    int ring = unplacedCell, index = unplacedCell, layer = defaultLayer;
};
