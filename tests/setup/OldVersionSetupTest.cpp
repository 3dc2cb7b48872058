// Setups of the older generation: the square-grid conversion and the import into the setup-files
// folder.

#include "setup/OldVersionSetup.h"
#include "support/SetupFilesFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

namespace
{
using Position = OldVersionSetup::Position;

/** The 9-cell grid as the previous generation documented it, row by row ("-" the listening area;
    row 8, column 4 is the ring-4 cell no other entry gives). */
const char* const expected9[9] = {
    "5/26 4/21 4/22 4/23 4/0 4/1 4/2 4/3 5/4",
    "5/25 4/20 3/16 3/17 3/0 3/1 3/2 4/4 5/5",
    "5/24 4/19 3/15 2/11 2/0 2/1 3/3 4/5 5/6",
    "5/23 3/14 2/10 1/5 1/0 1/1 2/2 3/4 5/7",
    "4/18 3/13 2/9 - - - 2/3 3/5 4/6",
    "4/17 3/12 2/8 1/4 - 1/2 2/4 3/6 4/7",
    "5/20 4/16 3/11 2/7 1/3 2/5 3/7 4/8 5/10",
    "5/19 4/15 4/14 3/10 2/6 3/8 4/10 4/9 5/11",
    "5/18 5/17 5/16 4/13 4/12 4/11 5/14 5/13 5/12",
};

juce::String converted (bool (*convert) (Position&), int column, int row)
{
    Position p{column, row, 77};

    if (!convert (p))
    {
        EXPECT_EQ (p.ring, column);
        EXPECT_EQ (p.index, row);
        EXPECT_EQ (p.third, 77);
        return "-";
    }

    EXPECT_EQ (p.third, p.index);
    return juce::String (p.ring) + "/" + juce::String (p.index);
}

TEST (OldLayoutConversion, The81CellsOfTheNineGrid)
{
    std::set<std::pair<int, int>> cells;

    for (int row = 0; row < 9; ++row)
    {
        const auto expected = juce::StringArray::fromTokens (expected9[row], " ", {});

        for (int column = 0; column < 9; ++column)
        {
            EXPECT_EQ (converted (OldVersionSetup::convertOldLayoutPosition9, column, row), expected[column])
                << "row " << row << ", column " << column;

            Position p{column, row, 0};
            if (OldVersionSetup::convertOldLayoutPosition9 (p))
                cells.insert ({p.ring, p.index});
        }
    }

    EXPECT_EQ (cells.size(), 77u); // every placed cell its own place on the new grid
}

TEST (OldLayoutConversion, SevenAndFiveGridsUseTheCentredPart)
{
    struct Case
    {
        bool (*convert) (Position&);
        int column, row;
        const char* expected;
    };

    for (const auto& c : {Case{OldVersionSetup::convertOldLayoutPosition7, 0, 0, "4/20"},
                          Case{OldVersionSetup::convertOldLayoutPosition7, 6, 6, "4/9"},
                          Case{OldVersionSetup::convertOldLayoutPosition7, 3, 3, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition7, 3, 7, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition7, 7, 0, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, 0, 0, "3/15"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, 4, 4, "3/7"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, 2, 0, "2/0"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, 2, 2, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, 5, 5, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition9, -1, -1, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition9, INT_MAX, 0, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition9, 0, INT_MIN, "-"},
                          Case{OldVersionSetup::convertOldLayoutPosition5, INT_MAX, INT_MAX, "-"}})
        EXPECT_EQ (converted (c.convert, c.column, c.row), c.expected) << c.column << ", " << c.row;

    // Every cell of the 7- and 5-grid is the 9-grid's cell one or two further in.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ (converted (OldVersionSetup::convertOldLayoutPosition7, column, row),
                       converted (OldVersionSetup::convertOldLayoutPosition9, column + 1, row + 1));

    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ (converted (OldVersionSetup::convertOldLayoutPosition5, column, row),
                       converted (OldVersionSetup::convertOldLayoutPosition9, column + 2, row + 2));
}

//==============================================================================
/** An older-version setup in memory: devices at these old columns and rows, read from a file. */
class OldLayoutTest : public ::testing::Test, public SetupFilesFixture
{
protected:
    /** The file text of a setup of the older generation with devices at these cells. */
    std::string oldFileText (const std::vector<std::pair<int, int>>& cells, int gridSize)
    {
        juce::StringArray models;
        for (size_t i = 0; i < cells.size(); ++i)
            models.add ("Q201A");

        auto setup = makeSetup (models, {"Group"});
        juce::MemoryOutputStream out;
        EXPECT_TRUE (setup->writeToStream (&out, clock, nullptr));
        auto text = out.toString();
        text = text.replace ("Magic: ORV4_v2", "Magic: ORVv3_1")
                   .replace ("GridSize: 7", "GridSize: " + juce::String (gridSize));

        // The positions, device by device, in place of what the builder gave.
        int from = 0;
        for (const auto& [column, row] : cells)
        {
            const int x = text.indexOf (from, "XPos:");
            const int end = text.indexOf (text.indexOf (x, "ZPos:"), "\r\n");
            text = text.replaceSection (
                x, end - x, "XPos:" + juce::String (column) + "\r\nYPos:" + juce::String (row) + "\r\nZPos:1");
            from = x + 1;
        }

        return text.toStdString();
    }

    std::unique_ptr<SystemSetup> readOld (const std::vector<std::pair<int, int>>& cells, int gridSize)
    {
        const auto text = oldFileText (cells, gridSize);
        juce::MemoryInputStream in (text.data(), text.size(), false);
        auto setup = std::make_unique<SystemSetup>();
        EXPECT_TRUE (setup->readFromStream (&in));
        return setup;
    }

    static std::vector<std::pair<int, int>> positionsOf (const SystemSetup& setup)
    {
        std::vector<std::pair<int, int>> positions;
        for (int d = 0; d < setup.getNumDevices(); ++d)
            positions.emplace_back (setup.getDevice (d)->getRing(), setup.getDevice (d)->getIndex());
        return positions;
    }
};

TEST_F (OldLayoutTest, OnlyOlderSetupsAreConverted)
{
    auto setup = readOld ({{0, 0}, {8, 8}}, 9);
    setup->getSettings().magic = "ORV4_v2";
    EXPECT_FALSE (OldVersionSetup::importOldLayout (*setup));
    EXPECT_EQ (positionsOf (*setup), (std::vector<std::pair<int, int>>{{0, 0}, {8, 8}}));
    EXPECT_EQ (setup->getGridSize(), 9);

    setup->getSettings().magic = "orvv3"; // the mark is case-sensitive
    EXPECT_FALSE (OldVersionSetup::importOldLayout (*setup));
}

TEST_F (OldLayoutTest, GridSizeAndLayoutSizeFollowTheOutermostRing)
{
    struct Case
    {
        int gridSize;
        std::vector<std::pair<int, int>> cells;
        std::vector<std::pair<int, int>> expected;
        int newGridSize;
        const char* layoutSize;
    };

    std::vector<std::pair<int, int>> full5, full5Expected;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
        {
            full5.emplace_back (column, row);
            Position p{column, row, 0};
            full5Expected.emplace_back (OldVersionSetup::convertOldLayoutPosition5 (p)
                                            ? std::make_pair (p.ring, p.index)
                                            : std::make_pair (-1, -1));
        }

    const Case cases[] = {
        {9, {{4, 3}, {3, 5}}, {{1, 0}, {1, 4}}, 3, "small"},
        {9, {{0, 0}, {4, 8}}, {{5, 26}, {4, 12}}, 6, "huge"},
        {7, {{0, 0}, {6, 6}, {3, 3}}, {{4, 20}, {4, 9}, {-1, -1}}, 5, "large"},
        {5, full5, full5Expected, 4, "medium"},
        // No grid to convert from: kept where the three inner rings have a cell, else unplaced.
        {6, {{1, 2}, {0, 0}, {2, 11}, {3, 0}, {0, 1}}, {{1, 2}, {0, 0}, {2, 11}, {-1, -1}, {-1, -1}}, 3, "small"},
        {0, {{-1, -1}, {-10, -10}}, {{-1, -1}, {-10, -10}}, 3, "small"},
        // Negative, huge and beyond-the-grid positions become unplaced; the off-grid cells stay.
        {9,
         {{-1, -1}, {-10, -10}, {-1, 3}, {INT_MIN, INT_MIN}, {INT_MAX, 0}, {9, 0}, {4, 4}},
         {{-1, -1}, {-10, -10}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
         3,
         "small"},
    };

    for (const auto& c : cases)
    {
        auto setup = readOld (c.cells, c.gridSize);
        EXPECT_TRUE (OldVersionSetup::importOldLayout (*setup));
        EXPECT_EQ (positionsOf (*setup), c.expected) << "GridSize " << c.gridSize;
        EXPECT_EQ (setup->getGridSize(), c.newGridSize) << "GridSize " << c.gridSize;
        EXPECT_EQ (setup->getLayoutSize(), c.layoutSize) << "GridSize " << c.gridSize;
    }

    EXPECT_GT (logs.count ("has no cell on the new grid: unplaced."), 0);
}

TEST_F (OldLayoutTest, ConvertedDevicesArePlacedWithTheirGroupMembershipKept)
{
    auto setup = readOld ({{4, 3}, {0, 0}}, 9);
    setup->getDevice (0)->getModel()->setGroupOn (true);
    setup->getDevice (1)->getModel()->setGroupOn (false);
    ASSERT_TRUE (OldVersionSetup::importOldLayout (*setup));

    EXPECT_EQ (setup->getDevice (0)->getLayer(), 0); // the third coordinate takes the new index
    EXPECT_EQ (setup->getDevice (1)->getLayer(), 26);
    EXPECT_TRUE (setup->getDevice (0)->isGroupOn());
    EXPECT_FALSE (setup->getDevice (1)->isGroupOn());
    EXPECT_EQ (setup->getDevice (0)->getLayoutState(), "layout_flashing_mute");
}

//==============================================================================
TEST_F (OldLayoutTest, AnOlderFileReadFromElsewhereLandsConvertedInSetupFilesWithItsOwnDataFolder)
{
    // The setup open before, with its own data folder.
    auto before = makeSetup ({"Q201A"}, {"Group"});
    ASSERT_TRUE (files.WriteSetup (*before, setupFile ("Before.tyr"), false));
    writeBytes (setupFile ("_Before/Group/before.tt"), "before");

    const auto old = temp.child ("ORVv3/Old.tyr");
    const auto oldText = oldFileText ({{0, 0}, {6, 6}}, 7);
    writeBytes (old, oldText);
    writeBytes (temp.child ("ORVv3/_Old/Group/1001.tt"), "old calibration");

    ASSERT_TRUE (files.ReadSetup (old));

    const auto copy = setupFile ("Old.tyr");
    EXPECT_EQ (files.getCurrentSetupPath(), copy);
    EXPECT_EQ (settings.getValue ("lastUsedSetup"), copy.getFullPathName());
    EXPECT_EQ (recent.getListFile().loadFileAsString(),
               copy.getFullPathName() + "\r\n" + setupFile ("Before.tyr").getFullPathName() + "\r\n");
    EXPECT_EQ (bytesOf (old), oldText); // the older file stays as it was
    EXPECT_TRUE (bytesOf (copy).find ("Magic: ORV4_v2") != std::string::npos);
    EXPECT_TRUE (bytesOf (copy).find ("GridSize: 5") != std::string::npos);
    EXPECT_EQ (bytesOf (setupFile ("_Old/Group/1001.tt")), "old calibration");
    EXPECT_FALSE (setupFile ("_Old/Group/before.tt").exists());
    EXPECT_EQ (positionsOf (*swap.open), (std::vector<std::pair<int, int>>{{4, 20}, {4, 9}}));
    EXPECT_TRUE (files.isSetupLoaded());
    EXPECT_EQ (logs.count ("\tConverting ORVv3 setup file for ORVv4."), 1);

    // Read again later, the copy is a setup of this generation: not converted again.
    ASSERT_TRUE (files.ReadSetup (copy));
    EXPECT_EQ (logs.count ("\tConverting ORVv3 setup file for ORVv4."), 1);
    EXPECT_EQ (positionsOf (*swap.open), (std::vector<std::pair<int, int>>{{4, 20}, {4, 9}}));
}

TEST_F (OldLayoutTest, ImportCopiesEvenANewerFileAndASecondImportOverwrites)
{
    OldVersionSetup importer (files);
    const auto old = temp.child ("elsewhere/Room.tyr");
    writeBytes (old, oldFileText ({{0, 0}}, 9));
    writeBytes (temp.child ("elsewhere/_Room/Group/a.tt"), "first");

    ASSERT_TRUE (importer.importOldVersionSetup (old));
    EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("Room.tyr"));
    EXPECT_EQ (bytesOf (setupFile ("_Room/Group/a.tt")), "first");
    EXPECT_EQ (recent.getListFile().loadFileAsString(), setupFile ("Room.tyr").getFullPathName() + "\r\n");

    writeBytes (old, oldFileText ({{8, 8}}, 9));
    writeBytes (temp.child ("elsewhere/_Room/Group/a.tt"), "second");
    ASSERT_TRUE (importer.importOldVersionSetup (old));
    EXPECT_EQ (positionsOf (*swap.open), (std::vector<std::pair<int, int>>{{5, 12}}));
    EXPECT_EQ (bytesOf (setupFile ("_Room/Group/a.tt")), "second");
    EXPECT_FALSE (setupFile ("Room.v3.tyr").exists()); // a converted copy is no original to keep

    // A file of this generation is copied unconverted.
    auto current = makeSetup ({"Q201A"}, {"Group"});
    const auto newer = temp.child ("elsewhere/Newer.tyr");
    ASSERT_TRUE (files.WriteSetup (*current, newer, false));
    ASSERT_TRUE (importer.importOldVersionSetup (newer));
    EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("Newer.tyr"));
    EXPECT_TRUE (setupFile ("Newer.tyr").existsAsFile());
}

TEST_F (OldLayoutTest, AnOlderFileConvertedInPlaceIsKeptBesideIt)
{
    // An older setup inside the setup-files folder (as the last used setup at start): its
    // converted copy takes its place, the original is kept under a name the user recognises.
    const auto original = setupFile ("Room.tyr");
    const auto oldText = oldFileText ({{0, 0}, {6, 6}}, 7);
    writeBytes (original, oldText);
    writeBytes (setupFile ("_Room/Group/1001.tt"), "calibration");

    ASSERT_TRUE (files.ReadSetup (original));
    const auto kept = setupFile ("Room.v3.tyr");
    EXPECT_EQ (bytesOf (kept), oldText);
    EXPECT_TRUE (bytesOf (original).find ("Magic: ORV4_v2") != std::string::npos);
    EXPECT_EQ (files.getCurrentSetupPath(), original);
    EXPECT_EQ (bytesOf (setupFile ("_Room/Group/1001.tt")), "calibration");
    EXPECT_EQ (logs.count ("\tThe older setup is kept as " + kept.getFullPathName()), 1);

    // Read again, it is a setup of this generation: nothing more is kept.
    ASSERT_TRUE (files.ReadSetup (original));
    EXPECT_EQ (setupFile ("").findChildFiles (juce::File::findFiles, false, "Room.v3*").size(), 1);

    // Another older file of the name, where the first kept original still lies: the next free name.
    const auto otherText = oldFileText ({{8, 8}}, 9);
    writeBytes (original, otherText);
    ASSERT_TRUE (files.ReadSetup (original));
    EXPECT_EQ (bytesOf (kept), oldText);
    EXPECT_EQ (bytesOf (setupFile ("Room.v3(2).tyr")), otherText);

    // An older file imported from elsewhere onto an older file of its name keeps that one too.
    writeBytes (original, oldText);
    const auto elsewhere = temp.child ("elsewhere/Room.tyr");
    writeBytes (elsewhere, otherText);
    ASSERT_TRUE (files.ReadSetup (elsewhere));
    EXPECT_EQ (bytesOf (setupFile ("Room.v3(3).tyr")), oldText);
    EXPECT_EQ (bytesOf (elsewhere), otherText);
}

TEST_F (OldLayoutTest, AnOriginalThatCannotBeKeptIsNotWrittenOver)
{
    // The kept copy's name would be longer than a file name can be.
    const auto original = setupFile (juce::String::repeatedString ("x", 249) + ".tyr");
    const auto oldText = oldFileText ({{0, 0}}, 9);
    {
        // Written in place: a replacement through a temporary file would need a longer name too.
        juce::FileOutputStream out (original);
        ASSERT_TRUE (out.openedOk());
        out.write (oldText.data(), oldText.size());
    }

    ASSERT_TRUE (files.ReadSetup (original));
    EXPECT_EQ (bytesOf (original), oldText);
    EXPECT_TRUE (files.isSetupLoaded());
    EXPECT_EQ (files.getCurrentSetupPath(), juce::File());
    EXPECT_EQ (logs.count ("the converted setup is not saved over it"), 1);

    // Nor does the save at shutdown write over it.
    EXPECT_FALSE (files.writeBackToCurrentPath (*swap.open));
    EXPECT_EQ (bytesOf (original), oldText);
}

TEST_F (OldLayoutTest, AFailedImportKeepsTheOpenSetupAndTheReadyFlag)
{
    OldVersionSetup importer (files);
    auto good = makeSetup ({"Q201A"}, {"Group"});
    ASSERT_TRUE (files.WriteSetup (*good, setupFile ("Good.tyr"), false));
    ASSERT_TRUE (files.ReadSetup (setupFile ("Good.tyr")));
    auto* open = swap.open.get();

    const auto damaged = temp.child ("elsewhere/Damaged.tyr");
    auto text = oldFileText ({{0, 0}}, 9);
    writeBytes (damaged, text.substr (0, text.find ("Header_End")));

    for (const auto& path : {damaged, temp.child ("elsewhere/None.tyr"), temp.child ("elsewhere"), juce::File()})
    {
        EXPECT_FALSE (importer.importOldVersionSetup (path)) << path.getFullPathName();
        EXPECT_EQ (swap.open.get(), open);
        EXPECT_TRUE (swap.ready);
        EXPECT_TRUE (files.isSetupLoaded());
        EXPECT_EQ (files.getCurrentSetupPath(), setupFile ("Good.tyr"));
    }

    EXPECT_FALSE (setupFile ("Damaged.tyr").exists());
}

TEST_F (OldLayoutTest, OlderVersionFolderLiesBelowTheHomeFolder)
{
    EXPECT_EQ (OldVersionSetup::getOldVersionSetupFolder (juce::File ("/home/u")),
               juce::File ("/home/u/Korvan/ORVv3/Setup Files"));
}
} // namespace
