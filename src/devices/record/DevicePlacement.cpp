/*
 * Maps a cell, given by ring and index, to its label with a digital channel and to a pairing
 * number. Indexes start at the center, run along the right side to the rear center halfway round,
 * and come back along the left. Labels come from a table of index ranges, while pairing numbers
 * are computed by folding the ring at its halfway cell.
 */
#include "devices/record/DevicePlacement.h"

#include <algorithm>

namespace
{
using CellLabel = DevicePlacement::CellLabel;
// Right-hand cells take channel B, left-hand and center-line cells channel A, so two mirrored
// cells never share a channel.
constexpr int a = DevicePlacement::digitalChannelA;
constexpr int b = DevicePlacement::digitalChannelB;

constexpr CellLabel center{"Center ", a};
constexpr CellLabel right{"Right ", b};
constexpr CellLabel rightSide{"Right Side ", b};
constexpr CellLabel surroundRight{"Surround Right ", b};
constexpr CellLabel rearRight{"Rear Right ", b};
constexpr CellLabel rearCenter{"Rear Center ", a};
constexpr CellLabel rearLeft{"Rear Left ", a};
constexpr CellLabel surroundLeft{"Surround Left ", a};
constexpr CellLabel leftSide{"Left Side ", a};
constexpr CellLabel left{"Left ", a};

// Both first and last belong to the range.
struct CellRange
{
    int ring, first, last;
    const CellLabel* label;
};

// In each ring the ranges cover every index exactly once, so the row order does not affect the
// result; a changed range has to keep this.
constexpr CellRange cellLabels[]{
    {0, 0, 0, &center},

    {1, 0, 0, &center},       {1, 1, 1, &right},        {1, 2, 2, &surroundRight},  {1, 3, 3, &rearCenter},
    {1, 4, 4, &surroundLeft}, {1, 5, 5, &left},

    {2, 0, 0, &center},       {2, 1, 2, &right},        {2, 3, 3, &rightSide},      {2, 4, 4, &surroundRight},
    {2, 5, 5, &rearRight},    {2, 6, 6, &rearCenter},   {2, 7, 7, &rearLeft},       {2, 8, 8, &surroundLeft},
    {2, 9, 9, &leftSide},     {2, 10, 11, &left},

    {3, 0, 0, &center},       {3, 1, 4, &right},        {3, 5, 7, &surroundRight},  {3, 8, 8, &rearRight},
    {3, 9, 9, &rearCenter},   {3, 10, 10, &rearLeft},   {3, 11, 13, &surroundLeft}, {3, 14, 17, &left},

    {4, 0, 0, &center},       {4, 1, 5, &right},        {4, 6, 6, &rightSide},      {4, 7, 10, &surroundRight},
    {4, 11, 11, &rearRight},  {4, 12, 12, &rearCenter}, {4, 13, 13, &rearLeft},     {4, 14, 17, &surroundLeft},
    {4, 18, 18, &leftSide},   {4, 19, 23, &left},

    {5, 0, 0, &center},       {5, 1, 7, &right},        {5, 8, 13, &surroundRight}, {5, 14, 14, &rearRight},
    {5, 15, 15, &rearCenter}, {5, 16, 16, &rearLeft},   {5, 17, 22, &surroundLeft}, {5, 23, 29, &left},
};

/** First pairing number of rings 1 to 5: mirror cells share a number (ring 1: 1 and 2, ring 2: 3
    to 7, ring 3: 8 to 15, ring 4: 16 to 26, ring 5: 27 to 40). */
constexpr int pairingBase[]{0, 0, 2, 7, 15, 26};

// Ring r holds 6r cells.
constexpr int cellsPerRingStep = 6;
} // namespace

const DevicePlacement::CellLabel* DevicePlacement::labelOf (int ring, int index)
{
    for (const auto& range : cellLabels)
        if (range.ring == ring && index >= range.first && index <= range.last)
            return range.label;

    // The ring or the index lies outside the table.
    return nullptr;
}

int DevicePlacement::calibrationPairOf (int ring, int index)
{
    const int cells = cellsPerRingStep * ring;

    // Ring 0 computes to 0 cells but has one, hence the minimum of 1. The ring limit also keeps
    // the access to pairingBase within its six entries.
    if (ring < 0 || ring > maxLabelledRing || index < 0 || index >= std::max (1, cells))
        return -1;

    // Center and rear center lie on the mirror axis and have no partner, so they share 0.
    if (ring == 0 || index == 0 || index == cells / 2)
        return 0;

    // In ring 2 (12 cells), index 3 and index 9 both fold to 3 and give 2 + 3 = 5.
    return pairingBase[ring] + std::min (index, cells - index);
}
