#include "control/MainViewLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace MainViewLayout
{
void PrintTo (const Box& b, std::ostream* os)
{
    *os << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}
} // namespace MainViewLayout

using MainViewLayout::Box;

TEST (MainViewLayoutTest, FullSizeView)
{
    const auto b = MainViewLayout::compute (900, 650);

    EXPECT_EQ (b.setupNameLabel, (Box{627, 0, 272, 24}));
    EXPECT_EQ (b.statusLabel, (Box{627, 24, 272, 24}));
    EXPECT_EQ (b.playAllButton, (Box{401, 614, 100, 30}));
    EXPECT_EQ (b.muteAllButton, (Box{0, 56, 100, 32}));
    EXPECT_EQ (b.dimAllButton, (Box{0, 112, 100, 32}));
    EXPECT_EQ (b.referenceLevelButton, (Box{0, 168, 100, 32}));
    EXPECT_EQ (b.presetLevel1Button, (Box{0, 224, 100, 32}));
    EXPECT_EQ (b.presetLevel2Button, (Box{0, 280, 100, 32}));
    EXPECT_EQ (b.bassManButton, (Box{0, 336, 100, 32}));
    EXPECT_EQ (b.calibratedButton, (Box{0, 392, 100, 32}));
    EXPECT_EQ (b.clickModeBox, (Box{0, 448, 100, 32}));
    EXPECT_EQ (b.linkBracket, (Box{100, 184, 16, 56})) << "from the middle of the reference button";
    EXPECT_EQ (b.levelLabel, (Box{108, 24, 100, 32}));
    EXPECT_EQ (b.splLabel, (Box{108, 618, 100, 32}));
    EXPECT_EQ (b.masterSlider, (Box{128, 56, 60, 562})) << "ends at the top of the SPL text";
    EXPECT_EQ (b.adapterPictureArea, (Box{0, 618, 68, 32}));
    EXPECT_EQ (b.microphonePictureArea, (Box{68, 618, 32, 32}));
    // centre: x 208 to 692 (484 wide), y 24 to Play All's strip (650 - 40)
    EXPECT_EQ (b.hexLayout, (Box{208, 24, 484, 586}));
    EXPECT_EQ (b.groupButtons[0], (Box{692, 56, 208, 32}));
    EXPECT_EQ (b.groupButtons[1], (Box{692, 112, 208, 32}));
    EXPECT_EQ (b.groupButtons[9], (Box{692, 560, 208, 32}));
    EXPECT_TRUE (b.gridAndPlayAllVisible);
    EXPECT_TRUE (b.labelsVisible);
}

// A language whose texts need a wider left column: the column takes it, the middle column, the
// slider and the bracket move over, the grid takes what is left, the right column stays.
TEST (MainViewLayoutTest, AWiderLeftColumnMovesTheMiddleColumnOver)
{
    const auto b = MainViewLayout::compute (900, 650, 120);

    EXPECT_EQ (b.muteAllButton, (Box{0, 56, 120, 32}));
    EXPECT_EQ (b.calibratedButton, (Box{0, 392, 120, 32}));
    EXPECT_EQ (b.clickModeBox, (Box{0, 448, 120, 32}));
    EXPECT_EQ (b.linkBracket, (Box{120, 184, 16, 56}));
    EXPECT_EQ (b.levelLabel, (Box{128, 24, 100, 32}));
    EXPECT_EQ (b.splLabel, (Box{128, 618, 100, 32}));
    EXPECT_EQ (b.masterSlider, (Box{148, 56, 60, 562}));
    EXPECT_EQ (b.hexLayout, (Box{228, 24, 464, 586}));
    EXPECT_EQ (b.groupButtons[0], (Box{692, 56, 208, 32}));
    EXPECT_EQ (b.adapterPictureArea, (Box{0, 618, 68, 32}));

    EXPECT_EQ (MainViewLayout::compute (900, 650, 60).muteAllButton.width, 100) << "never narrower";
}

// A language whose Play All text needs more than the least width: the button takes it on the same
// centre; narrower texts keep the least width.
TEST (MainViewLayoutTest, PlayAllTakesTheWidthItsTextNeedsOnTheSameCentre)
{
    const auto wide = MainViewLayout::compute (900, 650, 100, 131).playAllButton;
    EXPECT_EQ (wide, (Box{386, 614, 131, 30}));
    EXPECT_EQ (wide.x + wide.width / 2, 451) << "the centre of the least-width button";

    EXPECT_EQ (MainViewLayout::compute (900, 650, 100, 60).playAllButton, (Box{401, 614, 100, 30})) << "never narrower";
}

TEST (MainViewLayoutTest, SmallViewHidesTheGridAndCutsTheColumns)
{
    const auto b = MainViewLayout::compute (450, 300);

    EXPECT_FALSE (b.gridAndPlayAllVisible);
    EXPECT_TRUE (b.labelsVisible);
    EXPECT_EQ (b.groupButtons[0], (Box{242, 56, 208, 32}));
    EXPECT_EQ (b.groupButtons[3], (Box{242, 224, 208, 32}));
    EXPECT_EQ (b.groupButtons[4], (Box{242, 280, 208, 20})) << "what is left of the column";
    EXPECT_EQ (b.groupButtons[5].height, 0);
    EXPECT_EQ (b.clickModeBox.height, 0);
    EXPECT_EQ (b.presetLevel2Button, (Box{0, 280, 100, 20}));
    EXPECT_EQ (b.calibratedButton.height, 0);
    EXPECT_EQ (b.hexLayout, (Box{208, 24, 34, 236})) << "the centre above Play All's strip";
    EXPECT_EQ (b.masterSlider, (Box{128, 56, 60, 212}));
    EXPECT_EQ (b.adapterPictureArea, (Box{0, 268, 68, 32}));
}

TEST (MainViewLayoutTest, NarrowViewHidesTheLabelsToo)
{
    const auto b = MainViewLayout::compute (250, 300);

    EXPECT_FALSE (b.gridAndPlayAllVisible);
    EXPECT_FALSE (b.labelsVisible);
    EXPECT_EQ (b.groupButtons[0], (Box{208, 56, 42, 32})) << "the right column gets what is left";
    EXPECT_EQ (b.hexLayout.width, 0);
    EXPECT_EQ (b.muteAllButton, (Box{0, 56, 100, 32}));
    EXPECT_EQ (b.setupNameLabel, (Box{-23, 0, 272, 24}));

    const auto empty = MainViewLayout::compute (0, 0);
    EXPECT_EQ (empty.hexLayout.width, 0);
    EXPECT_EQ (empty.masterSlider.height, 0);
}

// The left column may be as wide as leaves a grid of seven rings cells of the floor: at the main
// view's start and minimum widths; narrower than the grid's own minimum, as wide as it likes.
TEST (MainViewLayoutTest, TheLeftColumnLeavesTheGridItsCellFloor)
{
    struct Case
    {
        int w, h, room;
    };

    const Case cases[] = {{900, 586, 224}, {800, 566, 124}, {700, 566, MainViewLayout::columnWidth}};

    for (const auto& c : cases)
    {
        const int room = MainViewLayout::leftColumnRoom (c.w, 7);
        EXPECT_EQ (room, c.room) << c.w;
        EXPECT_GE (MainViewLayout::gridCellHeight (MainViewLayout::compute (c.w, c.h, 124), 7),
                   c.w >= 800 ? MainViewLayout::gridCellFloor : 0)
            << c.w;
    }

    EXPECT_EQ (MainViewLayout::gridCellHeight (MainViewLayout::compute (800, 566, 124), 7), 32);
    EXPECT_EQ (MainViewLayout::gridCellHeight (MainViewLayout::compute (800, 566, 125), 7), 28) << "a pixel more";
    EXPECT_GT (MainViewLayout::leftColumnRoom (450, 7), 10000) << "no grid shown";
}

// A left column wider than its room (a word that cannot take another line: a katakana loanword in
// a face of full-width letters) narrows the group buttons' column by as much, so the grid keeps its
// cell floor; the group buttons keep what their texts need, and the right column is whole without
// such a word or without a grid.
TEST (MainViewLayoutTest, ALeftColumnBeyondItsRoomNarrowsTheRightColumnNotTheGrid)
{
    struct Case
    {
        int w, left, groupButtons, right;
    };

    const Case cases[] = {
        {800, 124, 100, MainViewLayout::rightColumnWidth},      // within the room
        {800, 140, 100, MainViewLayout::rightColumnWidth - 16}, // 16 beyond it
        {800, 300, 100, MainViewLayout::columnWidth},           // never narrower than a column
        {800, 140, 200, 200},                                   // nor than the group buttons' texts
        {450, 130, 100, MainViewLayout::rightColumnWidth},      // no grid to leave room for
    };

    for (const auto& c : cases)
    {
        const int right = MainViewLayout::rightColumnRoom (c.w, 7, c.left, c.groupButtons);
        EXPECT_EQ (right, c.right) << c.w << " " << c.left << " " << c.groupButtons;
        const auto b = MainViewLayout::compute (c.w, 566, c.left, 100, {}, right);
        EXPECT_EQ (b.groupButtons[0].width, right);
        EXPECT_EQ (b.groupButtons[0].getRight(), c.w);
    }

    const auto b = MainViewLayout::compute (800, 566, 140, 100, {}, MainViewLayout::rightColumnRoom (800, 7, 140, 100));
    EXPECT_GE (MainViewLayout::gridCellHeight (b, 7), MainViewLayout::gridCellFloor) << "the grid keeps its floor";
}

// A row of two lines keeps the rows under it where they stand (its gap gets smaller); a row of
// three pushes them down, with the least gap above the next.
TEST (MainViewLayoutTest, TallerRowsKeepTheirDistance)
{
    MainViewLayout::LeftRowHeights heights{};
    heights[MainViewLayout::muteAllRow] = 40;
    auto b = MainViewLayout::compute (900, 650, 120, 100, heights);
    EXPECT_EQ (b.muteAllButton, (Box{0, 56, 120, 40}));
    EXPECT_EQ (b.dimAllButton, (Box{0, 112, 120, 32}));

    heights[MainViewLayout::muteAllRow] = 56;
    heights[MainViewLayout::referenceLevelRow] = 40;
    b = MainViewLayout::compute (900, 650, 120, 100, heights);
    EXPECT_EQ (b.muteAllButton, (Box{0, 56, 120, 56}));
    EXPECT_EQ (b.dimAllButton, (Box{0, 120, 120, 32}));
    EXPECT_EQ (b.referenceLevelButton, (Box{0, 176, 120, 40}));
    EXPECT_EQ (b.presetLevel1Button, (Box{0, 232, 120, 32}));
    EXPECT_EQ (b.linkBracket, (Box{120, 196, 16, 56})) << "from the middle of the reference button";
}
