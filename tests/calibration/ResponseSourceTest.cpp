/*
 * Checks two sets of pure rules: which reader and folder a calibration result is taken from, and
 * how tonal presets appear and affect the shared shelves. Both work on plain arguments, so no
 * files or devices are needed.
 */
#include "calibration/ResponseSource.h"
#include "calibration/TonalPresets.h"

#include <gtest/gtest.h>

TEST (ResponseSourceTest, ChoosesTheReaderAndFolderByTheResultsAndTheDevice)
{
    using ResponseSource::Choice;
    using ResponseSource::Reader;

    struct Case
    {
        bool dataFolderKnown, replyThere, wooferExtension, unconfirmed;
        Choice expected;
    };

    // The reply is chosen only with a known data folder, a reply present and no woofer extension;
    // any other mix here falls back to text. The second value of the choice follows unconfirmed in
    // every row.
    const Case cases[] = {
        {true, true, false, false, {Reader::reply, false}}, {true, true, false, true, {Reader::reply, true}},
        {true, true, true, false, {Reader::text, false}},   {true, true, true, true, {Reader::text, true}},
        {true, false, false, false, {Reader::text, false}}, {true, false, false, true, {Reader::text, true}},
        {false, true, false, true, {Reader::text, true}},   {false, false, false, false, {Reader::text, false}},
    };

    for (const auto& c : cases)
        EXPECT_TRUE (ResponseSource::choose (c.dataFolderKnown, c.replyThere, c.wooferExtension, c.unconfirmed) ==
                     c.expected)
            << c.dataFolderKnown << c.replyThere << c.wooferExtension << c.unconfirmed;
}

TEST (ResponseSourceTest, TonalPresetRules)
{
    EXPECT_EQ (TonalPresets::itemText (4), "Modified X-Curve");
    // Preset 6 has no text and no combo index, yet it locks the shared shelves below.
    EXPECT_EQ (TonalPresets::itemText (6), "");
    EXPECT_EQ (TonalPresets::itemText (-1), "");
    EXPECT_EQ (TonalPresets::comboIndexOf (6), -1);
    EXPECT_EQ (TonalPresets::comboIndexOf (9), -1);
    EXPECT_EQ (TonalPresets::comboIndexOf (5), 5);
    EXPECT_FALSE (TonalPresets::locksSharedShelves (0));
    EXPECT_TRUE (TonalPresets::locksSharedShelves (6));
    // Preset 1 warns while both shelf values are 0; one value of -2 is enough to stop it.
    EXPECT_TRUE (TonalPresets::warnsOfOldShelves (1, 0.0, 0.0));
    EXPECT_FALSE (TonalPresets::warnsOfOldShelves (1, 0.0, -2.0));
    EXPECT_FALSE (TonalPresets::warnsOfOldShelves (0, 0.0, 0.0));
}
