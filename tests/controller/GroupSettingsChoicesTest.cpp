/*
 * Checks how GroupSettingsChoices turns stored group settings, which may hold values no control
 * offers, into list entries and slider positions, and when a group's calibration counts as
 * outdated. The cases call free functions directly, without a fixture or shared state, so they can
 * run in any order. Most are tables whose loops stream the input or a label, so a failure names
 * its row.
 */
#include "controller/GroupSettingsChoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Choices = GroupSettingsChoices;

TEST (GroupSettingsChoices, TheCrossoverListMapsFullBandAndFiftyToOneHundredHertzBothWays)
{
    // Needs one entry per list item, in list order, because crossoverItemCount bounds the loop.
    // Index 0 is full band, stored as 1; from index 1 on the value is 50 + 5 * (index - 1), so
    // index 8 gives 85.
    const int expected[] = {1, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};

    for (int index = 0; index < Choices::crossoverItemCount; ++index)
    {
        EXPECT_EQ (Choices::crossoverOfIndex (index), expected[index]) << index;
        EXPECT_EQ (Choices::indexOfCrossover (expected[index]), index) << expected[index];
    }

    // Outside the list: no crossover at all, never the 40 Hz of index -1.
    EXPECT_EQ (Choices::crossoverOfIndex (-1), 0);
    EXPECT_EQ (Choices::crossoverOfIndex (Choices::crossoverItemCount), 0);
}

TEST (GroupSettingsChoices, StoredCrossoversFromHandEditedFilesAreNotInTheListAndGiveTheNearestSendableValue)
{
    struct Case
    {
        int storedHz;
        int index;     // -1: the list shows nothing
        bool sendable; // sent again as stored
        int nearest;
    };
    // Being sendable is wider than being listed: 52 may be sent as stored, yet the list shows
    // nothing for it. Nearest is not plain distance at the low end: 44 gives 1 although 50 is
    // closer, while 47 gives 50.
    const Case cases[] = {{0, -1, false, 1},     {47, -1, false, 50}, {500, -1, false, 100}, {-5, -1, false, 1},
                          {52, -1, true, 50},    {1, 0, true, 1},     {85, 8, true, 85},     {100, 11, true, 100},
                          {101, -1, false, 100}, {44, -1, false, 1}};

    for (const auto& c : cases)
    {
        EXPECT_EQ (Choices::indexOfCrossover (c.storedHz), c.index) << c.storedHz;
        EXPECT_EQ (Choices::isSendableCrossover (c.storedHz), c.sendable) << c.storedHz;

        // The nearest value matters only where the stored one cannot be sent, so the last column
        // of sendable rows is not checked.
        if (!c.sendable)
        {
            EXPECT_EQ (Choices::nearestListCrossover (c.storedHz), c.nearest) << c.storedHz;
        }
    }
}

TEST (GroupSettingsChoices, RecalibrationIsDueForACalibratedGroupWithAnotherModelOrMoreThanTwoMembers)
{
    struct Case
    {
        const char* what;
        bool calibrated;
        juce::StringArray members;
        bool due;
    };
    // Either reason is enough alone: a single Q201A is due by its model, three members by their
    // number. Without a calibration nothing is due, even with four members.
    const Case cases[] = {
        {"two monitors that offer it", true, {"Q207B", "Q207B"}, false},
        {"a third one", true, {"Q207B", "Q207B", "Q203A"}, true},
        {"a subwoofer added", true, {"Q207B", "Q207B", "Q401A"}, true},
        {"another model first", true, {"Q201A"}, true},
        {"one of each of two", true, {"Q205A", "Q208A"}, false},
        {"never calibrated, many members", false, {"Q207B", "Q207B", "Q207B", "Q401A"}, false},
        {"calibrated, no member", true, {}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (Choices::needsRecalibration (c.calibrated, c.members), c.due) << c.what;
}

TEST (GroupSettingsChoices, SlidersShowTheNearestValidValueOfStoredDelaysAndSensitivities)
{
    struct DelayCase
    {
        int stored, maximum, shown;
    };
    // Stored delays are clamped to 0..maximum, so 25 of 10 shows 10; a maximum of 0 leaves only 0.
    const DelayCase delays[] = {{0, 10, 0}, {5, 10, 5}, {25, 10, 10}, {-3, 10, 0}, {7, 0, 0}};

    for (const auto& c : delays)
        EXPECT_EQ (Choices::delayForSlider (c.stored, c.maximum), c.shown) << c.stored << " of " << c.maximum;

    EXPECT_DOUBLE_EQ (Choices::sensitivityForSlider (-80.0f), -60.0);
    EXPECT_DOUBLE_EQ (Choices::sensitivityForSlider (6.0f), 0.0);
    EXPECT_NEAR (Choices::sensitivityForSlider (-10.5f), -10.5, 1.0e-6);
    // NaN fails every comparison, so a plain clamp could let it through.
    EXPECT_DOUBLE_EQ (Choices::sensitivityForSlider (std::numeric_limits<float>::quiet_NaN()), 0.0);
    // Negative infinity gives 0, not the lower end of -60 that a clamp alone would give.
    EXPECT_DOUBLE_EQ (Choices::sensitivityForSlider (-std::numeric_limits<float>::infinity()), 0.0);
}
