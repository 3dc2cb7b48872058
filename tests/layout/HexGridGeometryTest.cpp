/*
 * Checks the arithmetic that lays a hexagonal grid out on a window and draws a single cell. The
 * first tests start at computeLayout, which turns width, height and ring count into one cell size
 * and column step; cellBounds and cellCentre then place a cell from that result by ring and index.
 * The later tests take a cell size directly and follow the outline, picture area, border gradient,
 * meter line and badge drawn in it.
 */
#include "layout/HexGridGeometry.h"

#include <gtest/gtest.h>

namespace
{
using namespace HexGridGeometry;

struct CellCase
{
    int ring, index;
    Rect expected;
};

TEST (HexGridGeometry, GridOf600By400WithThreeRings)
{
    const auto layout = computeLayout (600, 400, 3);
    EXPECT_EQ (layout.cellWidth, 72);
    EXPECT_EQ (layout.cellHeight, 64);
    EXPECT_EQ (layout.columnStep, 54);

    // The centre cell's box starts half a cell off the window's middle: 300 - 36 = 264 and 200 -
    // 32 = 168. Index 0 of a ring is its top cell and the indices run clockwise: index 1 of ring 1
    // lies a column step right of index 0 and half a height lower, 264 + 54 = 318 and 104 + 32 =
    // 136. The outermost ring may stick out of the window: ring 3 starts at 168 - 3 * 64 = -24.
    const CellCase cases[] = {
        {0, 0, {264, 168, 72, 64}}, {1, 0, {264, 104, 72, 64}}, {1, 1, {318, 136, 72, 64}},
        {1, 3, {264, 232, 72, 64}}, {1, 5, {210, 136, 72, 64}}, {3, 0, {264, -24, 72, 64}},
        {3, 3, {426, 72, 72, 64}},  {3, 9, {264, 360, 72, 64}}, {2, 11, {210, 72, 72, 64}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (cellBounds (layout, c.ring, c.index), c.expected) << "ring " << c.ring << " index " << c.index;
}

TEST (HexGridGeometry, GridOf500By500WithSixRings)
{
    const auto layout = computeLayout (500, 500, 6);
    EXPECT_EQ (layout.cellWidth, 44);
    EXPECT_EQ (layout.cellHeight, 40);
    // The column step is three quarters of the cell width, 44 * 3 / 4 = 33, because neighbouring
    // columns interlock along their slanted sides.
    EXPECT_EQ (layout.columnStep, 33);
    EXPECT_EQ (cellBounds (layout, 1, 0), (Rect{228, 188, 44, 40}));
}

// A grid higher than wide takes the cells its height gives as far as its device rings (all but the
// border ring) lie within its width; a square grid's cells always follow its height.
TEST (HexGridGeometry, AGridHigherThanWideUsesItsWidth)
{
    struct Case
    {
        int width, height, rings, cellHeight;
    };

    // The same 384 pixels of width give 32 with a height of 502 but 24 with a height of 384, where
    // the height decides. With one ring only the centre cell holds a device, so 200 x 600 is
    // bounded by the width of a single cell.
    const Case cases[] = {
        {384, 502, 7, 32}, // 7 rings: 36 by the height; 32 is the largest whose devices fit 384
        {359, 502, 7, 28}, // a pixel less than 32's devices take
        {360, 502, 7, 32}, {484, 586, 7, 40}, {384, 384, 7, 24}, {500, 500, 6, 40}, {200, 600, 1, 176}, {0, 500, 3, 0},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeLayout (c.width, c.height, c.rings);
        const auto what = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (layout.cellHeight, c.cellHeight) << what;
        EXPECT_LE (devicesWidth (layout.cellHeight, c.rings), c.width) << what;
    }

    EXPECT_EQ (devicesWidth (32, 7), 360) << "six column steps of 27 each way and a half cell of 18";
}

TEST (HexGridGeometry, EveryRingClosesOnItself)
{
    // One more step from the last cell of a ring lands on its first: the six step vectors balance.
    const auto layout = computeLayout (800, 800, 6);

    for (int ring = 1; ring <= maxSteppedRing; ++ring)
    {
        // On the 600 x 400 grid the last cell of ring 1 is index 5 at (210, 136); a column step
        // right and half a height up give (264, 104), which is index 0.
        const auto first = cellCentre (layout, ring, 0);
        const auto last = cellCentre (layout, ring, cellsInRing (ring) - 1);
        EXPECT_EQ (last.x + layout.columnStep, first.x) << "ring " << ring;
        EXPECT_EQ (last.y - layout.cellHeight / 2, first.y) << "ring " << ring;
    }
}

TEST (HexGridGeometry, RingsAboveSixStayAtTheirFirstPosition)
{
    const auto layout = computeLayout (700, 700, 7);
    EXPECT_EQ (cellCentre (layout, 7, 20), cellCentre (layout, 7, 0));
    EXPECT_FALSE (cellCentre (layout, 6, 20) == cellCentre (layout, 6, 0));
}

TEST (HexGridGeometry, CellCounts)
{
    EXPECT_EQ (cellsInRing (0), 1);
    EXPECT_EQ (cellsInRing (4), 24);
    EXPECT_EQ (cellsInRing (-1), 0) << "the UnPlaced ring is not on the grid";

    // The counts include the centre cell and the border ring: three rings give 1 + 6 + 12 + 18 =
    // 37.
    const std::pair<int, int> counts[] = {{3, 37}, {4, 61}, {5, 91}, {6, 127}};

    for (const auto& [rings, cells] : counts)
        EXPECT_EQ (cellCount (rings), cells) << rings << " rings";
}

TEST (HexGridGeometry, RingCountsOutsideTheRangeAreBroughtIn)
{
    EXPECT_EQ (clampRings (0), 1);
    EXPECT_EQ (clampRings (-3), 1);
    EXPECT_EQ (clampRings (7), 7);
    EXPECT_EQ (clampRings (500), maxRings);

    const auto layout = computeLayout (600, 400, 0);
    EXPECT_EQ (layout.cellHeight, 200) << "no division by zero: taken as one ring";
}

TEST (HexGridGeometry, SectorNamesOfTheBorderRing)
{
    // The index divided by the ring number gives the side, and a remainder of 0 means a corner: in
    // ring 3, index 9 is 3 remainder 0, the bottom corner, and index 17 is 5 remainder 2, on the
    // sixth side.
    const std::pair<int, const char*> threeRings[] = {
        {0, "top"},         {1, "1/6"},      {2, "1/6"},    {3, "topright"}, {4, "2/6"},
        {6, "bottomright"}, {8, "3/6"},      {9, "bottom"}, {10, "4/6"},     {12, "bottomleft"},
        {14, "5/6"},        {15, "topleft"}, {17, "6/6"},
    };

    for (const auto& [index, name] : threeRings)
        EXPECT_EQ (sectorName (3, index), name) << "index " << index;

    EXPECT_EQ (sectorName (3, 18), "") << "past the ring";
    EXPECT_EQ (sectorName (1, 5), "topleft") << "a ring of corners only";
}

TEST (HexGridGeometry, CellShapes)
{
    const auto grid = computeCellShape (72, 64);
    EXPECT_EQ (grid.vertices, (std::vector<Point>{{18, 0}, {54, 0}, {72, 32}, {54, 64}, {18, 64}, {0, 32}}));
    EXPECT_EQ (grid.pictureArea, (Rect{18, 0, 36, 64}));

    const auto odd = computeCellShape (97, 84);
    EXPECT_EQ (odd.vertices, (std::vector<Point>{{23, 0}, {73, 0}, {97, 42}, {73, 84}, {23, 84}, {0, 42}}));

    // The label takes the lowest 24 pixels and leaves 64 - 24 = 40 to the picture; an area only 20
    // high goes to the label whole.
    const auto withLabel = splitPictureArea (grid.pictureArea, true);
    EXPECT_EQ (withLabel.picture, (Rect{18, 0, 36, 40}));
    EXPECT_EQ (withLabel.label, (Rect{18, 40, 36, 24}));
    EXPECT_EQ (splitPictureArea (grid.pictureArea, false).picture, grid.pictureArea);
    EXPECT_EQ (splitPictureArea ({0, 0, 10, 20}, true).label, (Rect{0, 0, 10, 20})) << "lower than a label";
}

TEST (HexGridGeometry, BorderEdgesFaceTheCentre)
{
    // A cell at a corner of the ring, such as top, turns a flat side to the grid's centre: its
    // gradient runs from the middle of that side halfway to the cell's own centre, for topright
    // from (9, 48) to (22.5, 40), cut to 22. A cell between two corners turns a vertex there, and
    // its gradient runs all the way to the cell's centre.
    struct EdgeCase
    {
        const char* name;
        Point start, end;
        size_t corners;
    };

    // 72 × 64: A (18, 0), B (54, 0), C (72, 32), D (54, 64), E (18, 64), F (0, 32), centre (36, 32).
    const EdgeCase cases[] = {
        {"top", {36, 64}, {36, 48}, 4},   {"1/6", {18, 64}, {36, 32}, 5},        {"topright", {9, 48}, {22, 40}, 4},
        {"2/6", {0, 32}, {36, 32}, 5},    {"bottomright", {9, 16}, {22, 24}, 4}, {"3/6", {18, 0}, {36, 32}, 5},
        {"bottom", {36, 0}, {36, 16}, 4}, {"4/6", {54, 0}, {36, 32}, 5},         {"bottomleft", {63, 16}, {49, 24}, 4},
        {"5/6", {72, 32}, {36, 32}, 5},   {"topleft", {63, 48}, {49, 40}, 4},    {"6/6", {54, 64}, {36, 32}, 5},
    };

    for (const auto& c : cases)
    {
        const auto edge = computeBorderEdge (c.name, 72, 64);
        EXPECT_TRUE (edge.known) << c.name;
        EXPECT_EQ (edge.gradientStart, c.start) << c.name;
        EXPECT_EQ (edge.gradientEnd, c.end) << c.name;
        EXPECT_EQ (edge.outline.size(), c.corners) << c.name;
    }

    EXPECT_EQ (computeBorderEdge ("top", 72, 64).outline, (std::vector<Point>{{72, 32}, {54, 64}, {18, 64}, {0, 32}}));
    EXPECT_FALSE (computeBorderEdge ("Left", 72, 64).known) << "a channel name is no sector";
}

TEST (HexGridGeometry, LevelMeterLine)
{
    // The scale spans 80 dB over the cell's height with 0 dB at the top: 20 / 80 * 64 = 16.
    EXPECT_FLOAT_EQ (levelMeterLineY (-20, 64), 16.0f);
    EXPECT_FLOAT_EQ (levelMeterLineY (-60, 64), 48.0f);
    EXPECT_FLOAT_EQ (levelMeterLineY (6, 80), 1.0f) << "levels above -1 dB are drawn at -1 dB";
    EXPECT_GT (levelMeterLineY (-999, 64), 64.0f) << "no level: below the cell";
}

TEST (HexGridGeometry, BadgeBandsStayInsideTheHexagonAndGrowWithTheCell)
{
    struct Case
    {
        int width, height;
        float fontHeight;
    };

    // The default window's grid of seven rings has cells of 36 x 32; a grid of three rings on
    // 600 x 400 cells of 72 x 64, whose badges stop growing at the largest font.
    const Case cases[] = {{36, 32, 10.24f}, {72, 64, maxBadgeFontHeight}, {20, 16, 5.12f}};

    for (const auto& c : cases)
    {
        // The font is 0.32 of the cell height until the largest font caps it: 32 * 0.32 = 10.24,
        // while 64 would give 20.48.
        const auto band = computeBadgeBand (c.width, c.height);
        EXPECT_FLOAT_EQ (band.fontHeight, c.fontHeight) << c.width;
        EXPECT_GT (band.height, band.fontHeight) << c.width;
        EXPECT_FLOAT_EQ (band.y + band.height / 2.0f, c.height / 2.0f) << "centred on the widest row";

        // Its corners lie inside the hexagon: at the band's edges the hexagon is narrower by the
        // share of the half height those edges lie off its middle.
        const float off = band.height / 2.0f;
        const float hexagonWidth = (float)c.width * (1.0f - off / (float)c.height);
        EXPECT_LE (band.width, hexagonWidth) << c.width;
        EXPECT_NEAR (band.x + band.width / 2.0f, c.width / 2.0f, 0.01f);
    }

    EXPECT_EQ (computeBadgeBand (0, 32).width, 0.0f) << "no cell, no badge";
}
} // namespace
