/*
 * Checks the table that gives each filter row its label, its value ranges and whether its Q is
 * shown, looked up by device class name and row index. The display order is tested apart from the
 * lookup: rowOrder() yields indices, and deviceRow() turns each into a row. Group rows, the shared
 * shelf rows and the clamping of values to a range are covered as well.
 */
#include "calibration/FilterRowTable.h"

#include <gtest/gtest.h>

namespace
{
using FilterRowTable::Range;

struct RowCase
{
    const char* className;
    int index;
    const char* label;
    Range frequency;
    Range gain;
    Range q;
    bool qVisible;
};

// Expected for a class the table does not know, such as AesEbuDev below. Known classes fall back
// on single ranges of these where they set none of their own.
const Range defaultFrequency{0.0, 24000.0}, defaultGain{-20.0, 0.0}, defaultQ{0.1, 20.0};
const Range full{10.0, 21000.0}, low{10.0, 1000.0}, cut{-20.0, 0.0};

// Joins the labels in display order, so one string comparison covers both the order and the
// lookup.
juce::String labelsInOrder (const juce::String& className, int count)
{
    juce::StringArray labels;

    for (int i : FilterRowTable::rowOrder (className, count))
        labels.add (FilterRowTable::deviceRow (className, i).label);

    return labels.joinIntoString (", ");
}
} // namespace

TEST (FilterRowTableTest, LabelsAndRangesByClassAndPosition)
{
    // Class names match in any letter case. In the second generation's monitors the notches start
    // at index 4, so the number is the index minus 3: index 19 is Notch 16. An index past the
    // named rows, such as 10 for ThreewayGen1, has an empty label but still gets ranges.
    const RowCase cases[] = {
        {"TwowayGen1", 0, "Low Shelf 1", full, defaultGain, defaultQ, false},
        {"twowaygen1", 2, "High Shelf 1+", full, {-20.0, 3.0}, defaultQ, false},
        {"ThreewayGen1_1", 4, "HF Notch 1", full, cut, defaultQ, true},
        {"ThreewayGen1", 5, "LF Notch 1", low, cut, defaultQ, true},
        {"ThreewayGen1", 9, "LF Notch 4", low, cut, defaultQ, true},
        {"ThreewayGen1", 10, "", low, cut, defaultQ, true},
        {"TwowayGen2", 0, "Low Shelf 1+", full, {-20.0, 3.0}, defaultQ, false},
        {"ThreewayGen2", 1, "Low Shelf 2", full, defaultGain, defaultQ, false},
        {"ThreewayGen2", 3, "High Shelf 2", full, defaultGain, defaultQ, false},
        {"TwowayGen2", 4, "Notch 1+", low, {-20.0, 6.0}, {0.5, 10.0}, true},
        {"TwowayGen2", 5, "Notch 2", full, defaultGain, defaultQ, true},
        {"TwowayGen2", 19, "Notch 16", full, defaultGain, defaultQ, true},
        {"WooferExtensionGen2", 2, "High Shelf 1+", full, {-20.0, 3.0}, defaultQ, false},
        {"WooferExtensionGen2", 4, "Notch 1", full, defaultGain, defaultQ, true},
        {"SubwooferGen2", 0, "Notch 1", {10.0, 120.0}, cut, defaultQ, true},
        {"TKSubwooferGen1", 3, "Notch 4", {10.0, 120.0}, cut, defaultQ, true},
        {"TKMonitorGen1", 2, "Notch 3", {20.0, 18000.0}, cut, defaultQ, true},
        {"AesEbuDev", 0, "", defaultFrequency, defaultGain, defaultQ, true},
    };

    for (const auto& c : cases)
    {
        const auto row = FilterRowTable::deviceRow (c.className, c.index);
        // Names the class and index in a failure message, as all cases fail on the same lines.
        SCOPED_TRACE (juce::String (c.className) + " " + juce::String (c.index));
        EXPECT_EQ (row.label, c.label);
        EXPECT_TRUE (row.frequency == c.frequency);
        EXPECT_TRUE (row.gain == c.gain);
        EXPECT_TRUE (row.q == c.q);
        EXPECT_EQ (row.qVisible, c.qVisible);
    }
}

TEST (FilterRowTableTest, FirstGenerationMonitorsShowTheirHfNotchesLast)
{
    // HF notches sit at indices 4 and 6 between the LF ones. For eight rows the order is 0, 1, 2,
    // 3, 5, 7, 4, 6.
    EXPECT_EQ (labelsInOrder ("TwowayGen1", 8),
               "Low Shelf 1, Low Shelf 2, High Shelf 1+, High Shelf 2, LF Notch 1, LF Notch 2, HF Notch 1, HF Notch 2");
    EXPECT_EQ (labelsInOrder ("ThreewayGen1", 10), "Low Shelf 1, Low Shelf 2, High Shelf 1+, High Shelf 2, LF Notch 1, "
                                                   "LF Notch 2, LF Notch 3, LF Notch 4, HF Notch 1, HF Notch 2");

    // A short list takes entries 4 and 6 only when it has them.
    EXPECT_EQ (FilterRowTable::rowOrder ("TwowayGen1", 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ (FilterRowTable::rowOrder ("TwowayGen1", 0), std::vector<int>());
    EXPECT_EQ (FilterRowTable::rowOrder ("TwowayGen2", 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST (FilterRowTableTest, GroupRowsAndTheSharedShelves)
{
    const auto lowRow = FilterRowTable::groupRow ("LOWSHELF");
    EXPECT_EQ (lowRow.label, "Low Shelf 1+");
    EXPECT_TRUE (lowRow.gain == (Range{-20.0, 3.0}));
    EXPECT_FALSE (lowRow.qVisible);
    EXPECT_EQ (FilterRowTable::groupRow ("hishelf").label, "High Shelf 1+");
    // A group type without a label still gets the full frequency range.
    EXPECT_EQ (FilterRowTable::groupRow ("NOTCH").label, "");
    EXPECT_TRUE (FilterRowTable::groupRow ("NOTCH").frequency == full);

    // The shared shelves are indices 0 and 2, the rows whose labels end in "1+". A subwoofer's
    // index 0 is a notch and does not count.
    EXPECT_TRUE (FilterRowTable::isPresetShelfRow ("TwowayGen2", 0));
    EXPECT_TRUE (FilterRowTable::isPresetShelfRow ("WooferExtensionGen2", 2));
    EXPECT_FALSE (FilterRowTable::isPresetShelfRow ("TwowayGen2", 1));
    EXPECT_FALSE (FilterRowTable::isPresetShelfRow ("SubwooferGen2", 0));
}

TEST (FilterRowTableTest, RangesClampAndRefuseNonFiniteValues)
{
    const Range r{10.0, 120.0};
    EXPECT_EQ (r.clamp (500.0), 120.0);
    EXPECT_EQ (r.clamp (0.0), 10.0);
    // NaN compares false with both limits, so plain comparisons would let it through; it has to
    // come out as the lower limit.
    EXPECT_EQ (r.clamp (std::nan ("")), 10.0);
    EXPECT_EQ (r.clamp (50.0), 50.0);
}
