#include "setup/OldVersionSetup.h"

#include "devices/sections/SetupText.h"
#include "platform/BoundedFileRead.h"
#include "setup/SetupFiles.h"
#include "setup/SystemSetup.h"

#include <algorithm>
#include <array>

namespace
{
/** Side of the largest old grid; the 7- and 5-cell grids use its centred part. */
constexpr int oldGridSide = 9;

/** The innermost outer ring a converted layout shows, whatever it holds (GridSize at least 3). */
constexpr int smallestMaxRing = 2;

/** A table cell: ring and index on the new grid; ring -1 marks the listening area. */
struct Cell
{
    int ring;
    int index;
};

constexpr Cell listeningArea{-1, -1};

/** The 9-cell grid by old row (YPos) and column (XPos). Row 8, column 4 takes ring 4, index 12:
    the one ring-4 cell no other entry gives, between its neighbours 4/13 and 4/11. */
constexpr std::array<std::array<Cell, oldGridSide>, oldGridSide> grid9{{
    {{{5, 26}, {4, 21}, {4, 22}, {4, 23}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {5, 4}}},
    {{{5, 25}, {4, 20}, {3, 16}, {3, 17}, {3, 0}, {3, 1}, {3, 2}, {4, 4}, {5, 5}}},
    {{{5, 24}, {4, 19}, {3, 15}, {2, 11}, {2, 0}, {2, 1}, {3, 3}, {4, 5}, {5, 6}}},
    {{{5, 23}, {3, 14}, {2, 10}, {1, 5}, {1, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 7}}},
    {{{4, 18}, {3, 13}, {2, 9}, listeningArea, listeningArea, listeningArea, {2, 3}, {3, 5}, {4, 6}}},
    {{{4, 17}, {3, 12}, {2, 8}, {1, 4}, listeningArea, {1, 2}, {2, 4}, {3, 6}, {4, 7}}},
    {{{5, 20}, {4, 16}, {3, 11}, {2, 7}, {1, 3}, {2, 5}, {3, 7}, {4, 8}, {5, 10}}},
    {{{5, 19}, {4, 15}, {4, 14}, {3, 10}, {2, 6}, {3, 8}, {4, 10}, {4, 9}, {5, 11}}},
    {{{5, 18}, {5, 17}, {5, 16}, {4, 13}, {4, 12}, {4, 11}, {5, 14}, {5, 13}, {5, 12}}},
}};

/** Converts through the centred side x side part of the 9-cell table. */
bool convertThroughTable (OldVersionSetup::Position& position, int side)
{
    const int column = position.ring;
    const int row = position.index;

    // Compared before any arithmetic: the values come from a file and may be anything.
    if (column < 0 || row < 0 || column >= side || row >= side)
        return false;

    const int offset = (oldGridSide - side) / 2;
    const auto cell = grid9[static_cast<size_t> (row + offset)][static_cast<size_t> (column + offset)];

    if (cell.ring < 0)
        return false;

    position.ring = cell.ring;
    position.index = cell.index;
    position.third = cell.index;
    return true;
}

/** "UnPlaced" and "Not Used" cells stay what they are. */
bool isOffGrid (int ring, int index)
{
    return (ring == KNetDevice::unplacedCell && index == KNetDevice::unplacedCell) ||
           (ring == KNetDevice::notUsedCell && index == KNetDevice::notUsedCell);
}

/** A cell of rings 0 to maxRing: ring 0 has one cell, ring r the cells 0 to 6r - 1. */
bool isCellWithin (int ring, int index, int maxRing)
{
    constexpr int cellsPerRing = 6;
    return ring >= 0 && ring <= maxRing && index >= 0 && index < std::max (1, cellsPerRing * ring);
}

juce::String layoutSizeFor (int maxRing)
{
    switch (maxRing)
    {
    case 2:
        return "small";
    case 3:
        return "medium";
    case 4:
        return "large";
    default:
        return "huge";
    }
}

void unplace (KNetDevice& device)
{
    juce::Logger::writeToLog ("\tThe old position " + juce::String (device.getRing()) + ", " +
                              juce::String (device.getIndex()) + " of " + device.getName() +
                              " has no cell on the new grid: unplaced.");
    device.getPlacementLabel (KNetDevice::unplacedCell, KNetDevice::unplacedCell, device.getLayer(), true);
}
} // namespace

bool OldVersionSetup::convertOldLayoutPosition9 (Position& position)
{
    return convertThroughTable (position, 9);
}

bool OldVersionSetup::convertOldLayoutPosition7 (Position& position)
{
    return convertThroughTable (position, 7);
}

bool OldVersionSetup::convertOldLayoutPosition5 (Position& position)
{
    return convertThroughTable (position, 5);
}

bool OldVersionSetup::importOldLayout (SystemSetup& setup)
{
    if (!setup.getSettings().magic.contains (olderMagic))
        return false;

    const int gridSize = setup.getGridSize();
    bool (*convert) (Position&) = nullptr;

    if (gridSize == 9)
        convert = convertOldLayoutPosition9;
    else if (gridSize == 7)
        convert = convertOldLayoutPosition7;
    else if (gridSize == 5)
        convert = convertOldLayoutPosition5;

    int maxRing = smallestMaxRing;

    for (int d = 0; d < setup.getNumDevices(); ++d)
    {
        auto& device = *setup.getDevice (d);
        Position position{device.getRing(), device.getIndex(), device.getLayer()};

        if (isOffGrid (position.ring, position.index))
            continue;

        if (convert == nullptr)
        {
            // Nothing to convert from: a position is kept only where the new grid has a cell.
            if (!isCellWithin (position.ring, position.index, smallestMaxRing))
                unplace (device);

            continue;
        }

        if (!convert (position))
        {
            unplace (device);
            continue;
        }

        device.getPlacementLabel (position.ring, position.index, position.third, true);
        maxRing = std::max (maxRing, position.ring);
    }

    setup.setGridSize (maxRing + 1);
    setup.setLayoutSize (layoutSizeFor (maxRing));
    return true;
}

bool OldVersionSetup::isOlderVersionFile (const juce::File& file)
{
    juce::MemoryBlock head;

    if (BoundedFileRead::readStart (file, static_cast<size_t> (maxHeaderBytes), head) != BoundedFileRead::Outcome::ok)
        return false;

    juce::MemoryInputStream lines (head, false);
    juce::String key, value, magic;

    // As the setup reader takes it: the last "Magic" of the header counts.
    while (SetupText::hasBytesLeft (lines) && SetupText::readLine (lines, key, value) && key != "Header_End")
        if (key == "Magic")
            magic = value;

    return magic.contains (olderMagic);
}

juce::File OldVersionSetup::getOldVersionSetupFolder (const juce::File& homeFolder)
{
    return homeFolder.getChildFile ("Korvan").getChildFile ("ORVv3").getChildFile ("Setup Files");
}

OldVersionSetup::OldVersionSetup (SetupFiles& setupFiles) : files (setupFiles) {}

bool OldVersionSetup::importOldVersionSetup (const juce::File& path)
{
    if (path == juce::File() || !path.existsAsFile())
        return false;

    return files.importCopy (path);
}
