#include "layout/HexGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace HexGridGeometry
{
namespace
{
constexpr int cellsPerRingStep = 6;         // ring r holds 6·r cells
constexpr int sizeQuantum = 4;              // cell sizes are multiples of 4 pixels
constexpr float thirtyDegrees = 0.5235988f; // radians, as the layout has always used them
constexpr float sixtyDegrees = 1.0471976f;
constexpr int centreYDivisor = 8;     // the centre's y is (height / 8)·4
constexpr int labelHeight = 24;       // a label under the picture
constexpr float meterRangeDb = 80.0f; // the meter spans 80 dB over the cell height
constexpr int meterTopLevelDb = -1;   // levels above this are drawn at it

int clearToQuantum (int value)
{
    return value - value % sizeQuantum;
}

Point midpoint (Point a, Point b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

/** Half-way between a point and the centre, computed in floating point and truncated. */
Point towardsCentre (Point start, Point centre)
{
    return {static_cast<int> ((start.x + centre.x) / 2.0f), static_cast<int> ((start.y + centre.y) / 2.0f)};
}
} // namespace

int cellsInRing (int ring)
{
    if (ring < 0)
        return 0;

    return ring == 0 ? 1 : cellsPerRingStep * ring;
}

int cellCount (int rings)
{
    int count = 0;

    for (int ring = 0; ring <= rings; ++ring)
        count += cellsInRing (ring);

    return count;
}

int clampRings (int rings)
{
    return GridSize::clampRings (rings);
}

namespace
{
/** The cell width, half width and column step of cells of this height. */
Layout cellsOfHeight (int cellHeight)
{
    Layout layout;
    layout.cellHeight = cellHeight;
    layout.cellWidth = clearToQuantum (static_cast<int> (static_cast<float> (cellHeight) / std::cos (thirtyDegrees)));
    layout.halfWidth = layout.cellWidth / 2;
    layout.columnStep = static_cast<int> (static_cast<float> (layout.cellWidth) -
                                          static_cast<float> (layout.halfWidth) * std::cos (sixtyDegrees));
    return layout;
}
} // namespace

int devicesWidth (int cellHeight, int rings)
{
    const auto cells = cellsOfHeight (cellHeight);
    return 2 * ((std::max (1, rings) - 1) * cells.columnStep + cells.halfWidth);
}

Layout computeLayout (int gridWidth, int gridHeight, int rings)
{
    rings = std::max (1, rings);
    int cellHeight = clearToQuantum (gridHeight / (2 * rings));

    while (cellHeight > 0 && devicesWidth (cellHeight, rings) > gridWidth)
        cellHeight -= sizeQuantum;

    auto layout = cellsOfHeight (std::max (0, cellHeight));
    layout.centreX = gridWidth / 2;
    layout.centreY = (gridHeight / centreYDivisor) * 4;
    return layout;
}

Point cellCentre (const Layout& layout, int ring, int index)
{
    const int c = layout.cellHeight, s = layout.columnStep;
    Point p{layout.centreX, layout.centreY - ring * c};

    if (ring < 1 || ring > maxSteppedRing)
        return p;

    // One step per cell along the ring's six sides, clockwise from the top.
    const Point steps[cellsPerRingStep] = {{s, c / 2}, {0, c}, {-s, c / 2}, {-s, -c / 2}, {0, -c}, {s, -c / 2}};
    const int last = std::min (index, cellsInRing (ring) - 1);

    for (int j = 1; j <= last; ++j)
    {
        const auto& step = steps[(j - 1) / ring];
        p.x += step.x;
        p.y += step.y;
    }

    return p;
}

Rect cellBounds (const Layout& layout, int ring, int index)
{
    const auto centre = cellCentre (layout, ring, index);
    return {centre.x - layout.halfWidth, centre.y - layout.cellHeight / 2, layout.cellWidth, layout.cellHeight};
}

juce::String sectorName (int rings, int index)
{
    const int r = rings;

    if (r < 1 || index < 0 || index >= cellsInRing (r))
        return {};

    static const char* const corners[] = {"top", "topright", "bottomright", "bottom", "bottomleft", "topleft"};
    static const char* const sides[] = {"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"};
    const int side = index / r;
    return index % r == 0 ? corners[side] : sides[side];
}

//==============================================================================
CellShape computeCellShape (int w, int h)
{
    const int q = w / 4 - (w % 4 != 0 ? 1 : 0);
    const int right = w - w / 4;

    CellShape shape;
    shape.vertices = {{q, 0}, {right, 0}, {w, h / 2}, {right, h}, {q, h}, {0, h / 2}};
    shape.pictureArea = {q, 0, right - q, h};
    return shape;
}

PictureAndLabel splitPictureArea (const Rect& area, bool labelUnderPicture)
{
    if (!labelUnderPicture)
        return {area, {area.x, area.y + area.height, area.width, 0}};

    const int label = std::min (labelHeight, area.height);
    return {{area.x, area.y, area.width, area.height - label},
            {area.x, area.y + area.height - label, area.width, label}};
}

BorderEdge computeBorderEdge (const juce::String& name, int w, int h)
{
    const auto v = computeCellShape (w, h).vertices;
    const Point A = v[0], B = v[1], C = v[2], D = v[3], E = v[4], F = v[5];
    const Point centre{w / 2, h / 2};

    BorderEdge edge;
    edge.known = true;

    const auto set = [&edge] (Point start, Point end, std::vector<Point> outline)
    {
        edge.gradientStart = start;
        edge.gradientEnd = end;
        edge.outline = std::move (outline);
    };

    if (name == "top")
        set ({w / 2, h}, {w / 2, (h + h / 2) / 2}, {C, D, E, F});
    else if (name == "1/6")
        set (E, centre, {C, D, E, F, A});
    else if (name == "topright")
        set (midpoint (E, F), towardsCentre (midpoint (E, F), centre), {D, E, F, A});
    else if (name == "2/6")
        set (F, centre, {D, E, F, A, B});
    else if (name == "bottomright")
        set (midpoint (F, A), towardsCentre (midpoint (F, A), centre), {E, F, A, B});
    else if (name == "3/6")
        set (A, centre, {E, F, A, B, C});
    else if (name == "bottom")
        set ({w / 2, 0}, {w / 2, h / 4}, {F, A, B, C});
    else if (name == "4/6")
        set (B, centre, {F, A, B, C, D});
    else if (name == "bottomleft")
        set (midpoint (B, C), towardsCentre (midpoint (B, C), centre), {A, B, C, D});
    else if (name == "5/6")
        set (C, centre, {A, B, C, D, E});
    else if (name == "topleft")
        set (midpoint (C, D), towardsCentre (midpoint (C, D), centre), {B, C, D, E});
    else if (name == "6/6")
        set (D, centre, {B, C, D, E, F});
    else
        edge.known = false;

    return edge;
}

namespace
{
constexpr float badgePadding = 3.0f; // the band's height beyond its font
constexpr float badgeSideGap = 1.0f;

/** The band's width and x: as wide as the hexagon at the band's edge farther from the middle. Away
    from the middle the hexagon narrows from the full width to half of it at the top and the bottom. */
void fitBandToHexagon (BadgeBand& band, float width, float height)
{
    const float offMiddle =
        std::max (std::abs (band.y - height / 2.0f), std::abs (band.y + band.height - height / 2.0f));
    const float hexagonWidth = width * (1.0f - offMiddle / height);
    band.width = std::max (0.0f, hexagonWidth - 2.0f * badgeSideGap);
    band.x = (width - band.width) / 2.0f;
}
} // namespace

BadgeBand computeBadgeBand (int w, int h)
{
    constexpr float fontShare = 0.32f;  // of the cell's height
    constexpr float centreShare = 0.5f; // the band's middle, from the top: where the hexagon is widest

    const auto width = static_cast<float> (w), height = static_cast<float> (h);
    BadgeBand band;

    if (w <= 0 || h <= 0)
        return band;

    band.fontHeight = std::min (maxBadgeFontHeight, height * fontShare);
    band.height = std::min (height, band.fontHeight + badgePadding);
    band.y = height * centreShare - band.height / 2.0f;
    fitBandToHexagon (band, width, height);
    return band;
}

BadgeBand computeBadgeBandAbove (int w, int h, float bottom)
{
    constexpr float fontShare = 0.25f; // of the cell's height

    const auto width = static_cast<float> (w), height = static_cast<float> (h);
    BadgeBand band;

    if (w <= 0 || h <= 0)
        return band;

    band.fontHeight = std::min (maxBadgeFontHeight, height * fontShare);
    band.height = std::min (std::max (0.0f, bottom), band.fontHeight + badgePadding);
    band.y = std::max (0.0f, bottom - band.height);
    fitBandToHexagon (band, width, height);
    return band;
}

//==============================================================================
float levelMeterLineY (int levelDb, int height)
{
    const int level = std::min (levelDb, meterTopLevelDb);
    return (static_cast<float> (-level) / meterRangeDb) * static_cast<float> (height);
}
} // namespace HexGridGeometry
