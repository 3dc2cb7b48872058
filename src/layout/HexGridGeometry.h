#pragma once

#include "setup/GridSize.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The geometry of the hexagonal room grid and of its cells, in whole pixels: how many cells each
    ring holds, where a cell lies in a grid of a given size, what a border cell is called, and the
    hexagon, picture area and border edge of a cell of a given size.

    Ring 0 is the centre cell; ring r holds 6·r cells, numbered clockwise from the cell straight
    above the centre. Integer divisions truncate toward zero, as the drawing code has always done. */
namespace HexGridGeometry
{
struct Point
{
    int x = 0, y = 0;
    bool operator== (const Point& other) const { return x == other.x && y == other.y; }
};

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator== (const Rect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

/** The most rings a grid is built with (the setup's grid size rule). */
constexpr int maxRings = GridSize::maxRings;

/** Rings up to this one are laid out step by step; the cells of rings above it all stay at the
    ring's first position. */
constexpr int maxSteppedRing = 6;

/** The cell height of a grid that has not been laid out yet. */
constexpr int initialCellHeight = 100;

/** 1 for ring 0, 6·ring above it, 0 for a negative ring. */
int cellsInRing (int ring);

/** All cells of a grid of this many rings around the centre (rings 0 to rings): 1 + 3·R·(R + 1). */
int cellCount (int rings);

/** A ring count brought into 1 to maxRings. */
int clampRings (int rings);

/** The numbers every cell position of a grid of one size follows. */
struct Layout
{
    int cellHeight = 0;
    int cellWidth = 0;
    int halfWidth = 0;
    int columnStep = 0;
    int centreX = 0;
    int centreY = 0;
};

/** Cell height: grid height / (2·rings), cleared to a multiple of 4, and no more than lets the
    device rings (0 to rings − 1) lie within the grid's width (devicesWidth); width: height / cos 30°
    in single precision, truncated and cleared to a multiple of 4; column step: width − half width ·
    cos 60°; centre (width / 2, (height / 8)·4). A ring count below 1 counts as 1. A square grid's
    cells always follow its height; a grid wider than high or higher than wide uses the room it has
    (the border ring may reach beyond its sides, as it does beyond its top and bottom). */
Layout computeLayout (int gridWidth, int gridHeight, int rings);

/** The width the device rings (0 to rings − 1) of a grid of cells of this height take, whole
    cells from the leftmost to the rightmost. */
int devicesWidth (int cellHeight, int rings);

/** The centre of cell (ring, index): cell 0 straight above the grid centre at ring·cellHeight,
    each further cell one step along the side (index − 1) / ring of the ring. */
Point cellCentre (const Layout& layout, int ring, int index);

/** The bounds of cell (ring, index): cell width by cell height around its centre. */
Rect cellBounds (const Layout& layout, int ring, int index);

/** The name of a cell of the outermost ring of a grid of `rings` rings: "top", "1/6", "topright",
    "2/6", "bottomright", "3/6", "bottom", "4/6", "bottomleft", "5/6", "topleft", "6/6" by the
    index's place among the six corners; empty for an index outside the ring. */
juce::String sectorName (int rings, int index);

//==============================================================================
/** A cell's hexagon and areas, for a cell of width w and height h. */
struct CellShape
{
    /** Corners A to F: (q, 0), (w − w/4, 0), (w, h/2), (w − w/4, h), (q, h), (0, h/2), where q is
        w/4, less 1 when w is no multiple of 4. */
    std::vector<Point> vertices;
    Rect pictureArea; ///< from x = q to x = w − w/4, full height
};

CellShape computeCellShape (int width, int height);

/** Where the picture and the label go inside the picture area: with the label under the picture
    the label takes the bottom 24 pixels (all of an area lower than that) and the picture the rest;
    otherwise the picture takes the whole area and the label none. */
struct PictureAndLabel
{
    Rect picture;
    Rect label;
};

PictureAndLabel splitPictureArea (const Rect& pictureArea, bool labelUnderPicture);

/** The open edge a border cell draws, facing the grid centre, and where its fade runs from
    (opaque) to (transparent). */
struct BorderEdge
{
    bool known = false; ///< false: the name is no sector name, and the cell keeps its hexagon
    Point gradientStart, gradientEnd;
    std::vector<Point> outline;
};

BorderEdge computeBorderEdge (const juce::String& sectorName, int width, int height);

/** Where a cell's status badge may stand: a band across the middle of the hexagon, as wide as the
    hexagon is at the band's edges less a pixel on each side, with the height of its word's font. The badge takes the
   band's height and as much of its width as its word needs; its font is a third of the cell's height, at most
   maxBadgeFontHeight. */
struct BadgeBand
{
    float x = 0, y = 0, width = 0, height = 0;
    float fontHeight = 0;
};

BadgeBand computeBadgeBand (int width, int height);

/** The band of a cell whose caption is written under its picture: the band ends where the caption's
    text begins (bottom), so that both read; its font is at most a quarter of the cell's height. */
BadgeBand computeBadgeBandAbove (int width, int height, float bottom);

constexpr float maxBadgeFontHeight = 11.0f;

/** Whether the cells of this ring are laid out (rings above maxSteppedRing are not, and are not
    drawn). */
inline bool isRingLaidOut (int ring)
{
    return ring <= maxSteppedRing;
}

//==============================================================================
/** The level meter's line: a device at levelDb (capped at −1 dB) fills the cell below
    y = (−level / 80)·height. */
float levelMeterLineY (int levelDb, int height);

/** Above this level the meter's polygon reaches the side corners C and F. */
constexpr int meterSideCornerLevelDb = -40;
} // namespace HexGridGeometry
