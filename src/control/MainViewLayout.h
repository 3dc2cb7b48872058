#pragma once

#include <array>

/** Where the main control view puts its children for a given size: a top strip of 24 for the
    setup name and status, on the left a column of state buttons and a column with the level text,
    the master slider and the SPL text, on the right a column of group buttons, and the room grid in
    the centre above Play All. Plain arithmetic, so that every width can be checked without a
    window. */
namespace MainViewLayout
{
/** A rectangle with JUCE's removeFrom... rules: each cut takes at most what is left. */
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;

    int getRight() const { return x + width; }
    int getBottom() const { return y + height; }
    Box removeFromTop (int amount);
    Box removeFromBottom (int amount);
    Box removeFromLeft (int amount);
    Box removeFromRight (int amount);
    bool operator== (const Box& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!= (const Box& other) const { return !(*this == other); }
};

constexpr int groupButtonCount = 10;
constexpr int topStrip = 24;
constexpr int columnWidth = 100;
constexpr int columnGap = 8;
constexpr int rightColumnWidth = columnWidth + columnGap + columnWidth;
constexpr int rowHeight = 32;
constexpr int firstGap = 32;
constexpr int rowGap = 24;
constexpr int bracketWidth = 16, bracketHeight = 56;
constexpr int adapterPictureWidth = 68;
constexpr int microphonePictureSide = 32;
constexpr int sliderInset = 20;
constexpr int sliderTop = 56;
constexpr int sliderBottomSpace = 88;
constexpr int gridMinimumWidth = 500;   // narrower: no grid and no Play All
constexpr int labelsMinimumWidth = 300; // narrower: no setup name and no status
constexpr int playAllStrip = 40;        // under the grid: Play All and the room above it
constexpr int minimumRowGap = 8;        // between a row of the left column taller than rowHeight and the next

/** The least cell height the grid is given while the view is as large as the main window's minimum
    size: a cell of 36 x 32 still shows its picture, its caption and every status badge of every
    language whole (at a third of its height). The left column gives up width for it: its texts
    then take more lines. */
constexpr int gridCellFloor = 32;

/** The rows of the left column, from the top. */
enum LeftRow
{
    muteAllRow,
    dimAllRow,
    referenceLevelRow,
    presetLevel1Row,
    presetLevel2Row,
    bassManRow,
    calibratedRow,
    clickModeRow,
    leftRowCount
};

/** The height each row of the left column needs (0: rowHeight; never less than rowHeight). */
using LeftRowHeights = std::array<int, leftRowCount>;

struct Bounds
{
    Box linkBracket, hexLayout, masterSlider, setupNameLabel, splLabel, statusLabel, playAllButton, levelLabel;
    Box muteAllButton, dimAllButton, referenceLevelButton, presetLevel1Button, presetLevel2Button, bassManButton,
        calibratedButton, clickModeBox;
    Box adapterPictureArea, microphonePictureArea;
    std::array<Box, groupButtonCount> groupButtons;
    bool gridAndPlayAllVisible = true;
    bool labelsVisible = true;
};

/** The bounds of every child for a view of width w and height h, the left column as wide as its
    controls' texts need (at least columnWidth) and each of its rows as high as it needs (a gap of
    rowGap, or less down to minimumRowGap under a taller row, keeps the rows where they stand); the
    middle column and the grid move over for the column. The grid takes the centre from the top
    strip to Play All (it lays its cells out within that: see HexGridGeometry::computeLayout). Play
    All is as wide as its text needs (at least columnWidth), on the same centre. The right column
    is rightWidth wide (see rightColumnRoom). */
Bounds compute (int w, int h, int leftColumnWidth = columnWidth, int playAllWidth = columnWidth,
                const LeftRowHeights& leftRowHeights = {}, int rightWidth = rightColumnWidth);

/** The widest the left column may be in a view of width w so that a grid of `rings` rings keeps
    cells of gridCellFloor (at least columnWidth; as wide as it likes where the view shows no
    grid): a text wider than this takes more lines. */
int leftColumnRoom (int w, int rings);

/** The width of the right column (the group buttons) in a view of width w whose left column is
    leftColumnWidth wide: rightColumnWidth, less what the left column takes beyond its room (a
    word wider than that room cannot take another line), so that a grid of `rings` rings keeps
    cells of gridCellFloor; never narrower than the group buttons' texts need (groupButtonsWidth,
    at least columnWidth). */
int rightColumnRoom (int w, int rings, int leftColumnWidth, int groupButtonsWidth);

/** The cell height of the grid of `rings` rings laid out in bounds b. */
int gridCellHeight (const Bounds& b, int rings);
} // namespace MainViewLayout
