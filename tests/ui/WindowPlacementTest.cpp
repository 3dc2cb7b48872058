/*
 * Checks where a window and a panel are placed on the screen. Stored settings are read as optional
 * numbers, and restoring turns them into bounds, falling back to the current size or to the centre
 * of the main area when they do not fit the displays. The panel test covers a separate calculation
 * that maps a position number to a place in an area.
 */
#include "ui/WindowPlacement.h"
#include "ui/Utils.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using WindowPlacement::StoredBounds;

const Rect current{100, 100, 902, 680};
const Rect fullHd{0, 0, 1920, 1040};
// Starts where the first display ends but is 56 pixels less high, so the rectangle around both has
// a corner at the bottom right that belongs to neither.
const Rect rightOfIt{1920, 0, 1280, 984};

struct PlacementCase
{
    const char* what;
    // Listed as width, height, x, y, unlike Rect, which takes x and y first. {1000, 700, 50, 60}
    // is therefore the Rect {50, 60, 1000, 700}.
    StoredBounds stored;
    juce::Array<Rect> areas;
    Rect expected;
};

Rect centredOnMain()
{
    // (1920 - 902) / 2 and (1040 - 680) / 2 put the corner at (509, 180).
    return fullHd.withSizeKeepingCentre (current.getWidth(), current.getHeight());
}
} // namespace

TEST (WindowPlacementTest, RestoreFromTheStoredKeys)
{
    // Size and place are judged apart: a bad size keeps the stored place, while a bad place also
    // drops a good size. Edges count as inside, so y 1040 is kept and 1041 is not. The width may
    // reach that of all displays together: 1920 + 1280 = 3200 is kept, 3201 is not.
    const PlacementCase cases[] = {
        {"nothing stored: where it is", {}, {fullHd}, current},
        {"stored bounds on the display", {1000, 700, 50, 60}, {fullHd}, {50, 60, 1000, 700}},
        {"too wide: the current size at the stored place", {5000, 700, 50, 60}, {fullHd}, {50, 60, 902, 680}},
        {"too high: the current size", {1000, 2000, 50, 60}, {fullHd}, {50, 60, 902, 680}},
        {"on the right and bottom edges", {1000, 700, 1920, 1040}, {fullHd}, {1920, 1040, 1000, 700}},
        {"on the left and top edges", {1000, 700, 0, 0}, {fullHd}, {0, 0, 1000, 700}},
        {"left of every display: centred, current size", {1000, 700, -1, 60}, {fullHd}, centredOnMain()},
        {"below every display: centred", {1000, 700, 50, 1041}, {fullHd}, centredOnMain()},
        {"on the second display", {1200, 900, 2000, 100}, {fullHd, rightOfIt}, {2000, 100, 1200, 900}},
        {"as wide as both displays", {3200, 900, 10, 10}, {fullHd, rightOfIt}, {10, 10, 3200, 900}},
        {"wider than both", {3201, 900, 10, 10}, {fullHd, rightOfIt}, {10, 10, 902, 680}},
        {"inside the rectangle around both but on neither",
         {1000, 700, 2000, 1000},
         {fullHd, rightOfIt},
         centredOnMain()},
        {"negative size: the current size", {-900, -650, 50, 60}, {fullHd}, {50, 60, 902, 680}},
        {"tiny size: the current size", {5, 5, 50, 60}, {fullHd}, {50, 60, 902, 680}},
        {"huge position: centred", {1000, 700, 99999999999LL, 60}, {fullHd}, centredOnMain()},
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::restore (current, c.stored, c.areas, fullHd), c.expected) << c.what;
}

TEST (WindowPlacementTest, StoredKeysFromAHandEditedFile)
{
    juce::PropertySet settings;
    settings.setValue ("Window_Width", "1200");
    settings.setValue ("Window_Height", " 800 ");
    settings.setValue ("Window_X", "-40");
    settings.setValue ("Window_Y", "12abc");
    auto stored = StoredBounds::read (settings);
    EXPECT_EQ (stored.width, 1200);
    EXPECT_EQ (stored.height, 800);
    EXPECT_EQ (stored.x, -40);
    EXPECT_FALSE (stored.y.has_value()); // not a number: the current y

    // Too long even for 64 bits, so it reads as no value. The x below exceeds 32 bits but is kept
    // whole, which leaves it to restore to find it off every display.
    settings.setValue ("Window_Width", "123456789012345678901234");
    settings.setValue ("Window_X", "99999999999");
    stored = StoredBounds::read (settings);
    EXPECT_FALSE (stored.width.has_value());
    EXPECT_EQ (stored.x, 99999999999LL);

    // Takes a Rect, so x and y come first here. All four keys are overwritten, including the ones
    // that could not be read before.
    WindowPlacement::store (settings, {1, 2, 903, 704});
    stored = StoredBounds::read (settings);
    EXPECT_EQ (stored.width, 903);
    EXPECT_EQ (stored.height, 704);
    EXPECT_EQ (stored.x, 1);
    EXPECT_EQ (stored.y, 2);
}

TEST (WindowPlacementTest, PanelPositionsOnTheUserArea)
{
    struct Case
    {
        Rect area;
        int position;
        juce::Point<int> expected;
    };

    const Rect offset{100, 50, 1920, 1040};
    // Positions run down each column, then to the next: column = position / 3, row = position % 3.
    // A step is half the free space, here (1920 - 420) / 2 = 750 and (1040 - 180) / 2 = 430, so
    // position 4 in the offset area is (100 + 750, 50 + 430). Odd space rounds down, 581 / 2 to
    // 290. Numbers outside 0 to 8 give the top-left corner.
    const Case cases[] = {
        {fullHd, 0, {0, 0}},     {fullHd, 1, {0, 430}},    {fullHd, 2, {0, 860}},
        {fullHd, 3, {750, 0}},   {fullHd, 4, {750, 430}},  {fullHd, 5, {750, 860}},
        {fullHd, 6, {1500, 0}},  {fullHd, 7, {1500, 430}}, {fullHd, 8, {1500, 860}},
        {fullHd, 9, {0, 0}},     {fullHd, -1, {0, 0}},     {offset, 0, {100, 50}},
        {offset, 4, {850, 480}}, {offset, 8, {1600, 910}}, {{0, 0, 1001, 601}, 4, {290, 210}},
    };

    for (const auto& c : cases)
    {
        const auto bounds = Utils::PanelBounds (c.area, c.position);
        EXPECT_EQ (bounds.getTopLeft(), c.expected) << c.area.toString() << " position " << c.position;
        EXPECT_EQ (bounds.getWidth(), 420);
        EXPECT_EQ (bounds.getHeight(), 180);
    }
}
