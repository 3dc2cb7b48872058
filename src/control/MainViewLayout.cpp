/*
 * Works out the rectangle of each child from the view's size and the widths and heights its texts
 * need, keeping no state between calls. compute() cuts one Box into columns and the columns into
 * rows, so each cut sees only what earlier cuts left, and their order decides which child goes
 * short in a small view. leftColumnRoom() repeats the column sum of compute() to find what is left
 * beside the grid, so a column changed in one must be changed in the other.
 */
#include "control/MainViewLayout.h"

#include "layout/HexGridGeometry.h"

#include <algorithm>
#include <limits>

namespace MainViewLayout
{
Box Box::removeFromTop (int amount)
{
    // The inner max matters: std::clamp is undefined when its upper bound lies below its lower
    // one, as a negative height would make it.
    amount = std::clamp (amount, 0, std::max (0, height));
    const Box taken{x, y, width, amount};
    y += amount;
    height -= amount;
    return taken;
}

Box Box::removeFromBottom (int amount)
{
    amount = std::clamp (amount, 0, std::max (0, height));
    // Shrinking first makes y + height the top of the cut: 30 off a box from 0 to 100 gives 70 to
    // 100.
    height -= amount;
    return {x, y + height, width, amount};
}

Box Box::removeFromLeft (int amount)
{
    amount = std::clamp (amount, 0, std::max (0, width));
    const Box taken{x, y, amount, height};
    x += amount;
    width -= amount;
    return taken;
}

Box Box::removeFromRight (int amount)
{
    amount = std::clamp (amount, 0, std::max (0, width));
    width -= amount;
    return {x + width, y, amount, height};
}

int leftColumnRoom (int w, int rings)
{
    if (w < gridMinimumWidth)
        return std::numeric_limits<int>::max(); // no grid to leave room for

    return std::max (columnWidth, w - columnGap - columnWidth - rightColumnWidth -
                                      HexGridGeometry::devicesWidth (gridCellFloor, rings));
}

int rightColumnRoom (int w, int rings, int leftColumnWidth, int groupButtonsWidth)
{
    // A left column 20 wider than its room turns 208 into 188. Without a grid the room is the
    // largest int, so nothing is taken off.
    const int beyondRoom = std::max (0, leftColumnWidth - leftColumnRoom (w, rings));
    return std::max ({columnWidth, groupButtonsWidth, rightColumnWidth - beyondRoom});
}

int gridCellHeight (const Bounds& b, int rings)
{
    return HexGridGeometry::computeLayout (b.hexLayout.width, b.hexLayout.height, rings).cellHeight;
}

Bounds compute (int w, int h, int leftColumnWidth, int playAllWidth, const LeftRowHeights& leftRowHeights,
                int rightWidth)
{
    w = std::max (0, w);
    h = std::max (0, h);
    leftColumnWidth = std::max (columnWidth, leftColumnWidth);
    playAllWidth = std::max (columnWidth, playAllWidth);
    Bounds b;

    // The first stage: fixed places, of which the bracket, grid, slider and level text move below.
    b.setupNameLabel = {w - 273, 0, 272, 24};
    b.statusLabel = {w - 273, 24, 272, 24};
    // Play All centred under the grid, as wide as its text needs.
    b.playAllButton = {w / 2 + 1 - playAllWidth / 2, h - 36, playAllWidth, 30};
    b.splLabel = {98, h - 46, 110, 40};

    Box area{0, 0, w, h};
    area.removeFromTop (topStrip);
    auto left = area.removeFromLeft (leftColumnWidth);
    area.removeFromLeft (columnGap);
    auto middle = area.removeFromLeft (columnWidth);
    // Cut after the others, this column gets what they left: at width 250 with the default widths
    // that is 42, and the grid gets 0.
    auto right = area.removeFromRight (std::max (columnWidth, rightWidth));
    const auto leftColumn = left;

    b.hexLayout = area;
    b.hexLayout.removeFromBottom (playAllStrip);

    for (int i = 0; i < groupButtonCount; ++i)
    {
        right.removeFromTop (i == 0 ? firstGap : rowGap);
        b.groupButtons[static_cast<size_t> (i)] = right.removeFromTop (rowHeight);
    }

    left.removeFromTop (firstGap);
    // The order must follow LeftRow, because leftRowHeights is read with the same index.
    Box* const rows[leftRowCount] = {&b.muteAllButton,      &b.dimAllButton,       &b.referenceLevelButton,
                                     &b.presetLevel1Button, &b.presetLevel2Button, &b.bassManButton,
                                     &b.calibratedButton,   &b.clickModeBox};

    for (int i = 0; i < leftRowCount; ++i)
    {
        const int height = std::max (rowHeight, leftRowHeights[static_cast<size_t> (i)]);

        // After a row 48 high the gap is 8 instead of 24, so the next row still starts 56 below
        // its top; a row higher than that pushes the rest down.
        if (i > 0)
            left.removeFromTop (std::max (minimumRowGap, rowGap - (rows[i - 1]->height - rowHeight)));

        *rows[i] = left.removeFromTop (height);
    }

    const auto& reference = b.referenceLevelButton;
    // bracketHeight equals rowHeight + rowGap, so with rows of the usual height the bracket runs
    // from the middle of this row to the middle of the next.
    b.linkBracket = {reference.getRight(), reference.y + reference.height / 2, bracketWidth, bracketHeight};

    b.levelLabel = middle.removeFromTop (rowHeight);
    b.splLabel = middle.removeFromBottom (rowHeight);

    // Cut from a copy of the whole column, the pictures stay at its foot whatever the rows have
    // used up.
    auto pictures = leftColumn;
    pictures = pictures.removeFromBottom (rowHeight);
    b.adapterPictureArea = pictures.removeFromLeft (adapterPictureWidth);
    b.microphonePictureArea = pictures.removeFromLeft (microphonePictureSide);

    // Reaches from the foot of the level text to the top of the SPL text: with h = 600, from 56 to
    // 568.
    b.masterSlider = {leftColumnWidth + columnGap + sliderInset, sliderTop, columnWidth - 2 * sliderInset,
                      std::max (0, h - sliderBottomSpace)};

    b.gridAndPlayAllVisible = w >= gridMinimumWidth;
    b.labelsVisible = w >= labelsMinimumWidth;
    return b;
}
} // namespace MainViewLayout
