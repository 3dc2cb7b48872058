/*
 * Lays out two shelf filter rows in one column and reads back where the names end and the sliders
 * begin. The fixture swaps JUCE's process-wide translations, so the same rows are measured once
 * with long names and once with the names as the source has them. Both tests size the column first
 * and then call resized() themselves.
 */
#include "calibration/ui/FilterContainerComponent.h"

#include "ui/TextRoom.h"

#include <gtest/gtest.h>

namespace
{
FilterSection shelf (const char* type)
{
    FilterSection s;
    s.type = type;
    s.frequency = 1000.0;
    return s;
}

/** A language whose shelf names are much longer than the English ones. */
class FilterContainerLanguageTest : public ::testing::Test
{
protected:
    FilterContainerLanguageTest()
    {
        // JUCE takes ownership of the new mapping, so nothing here deletes it. A fixture's
        // constructor runs before the test body, so the long names are in place when the rows are
        // built.
        juce::LocalisedStrings::setCurrentMappings (
            new juce::LocalisedStrings ("language: Test\ncountries: xx\n"
                                        "\"Low Shelf\" = \"Niederfrequenz-Kuhschwanzfilter\"\n"
                                        "\"High Shelf\" = \"Hochfrequenz-Kuhschwanzfilter\"\n",
                                        false));
    }

    // The mapping is global: left in place, it would also give the English test below the long
    // names.
    ~FilterContainerLanguageTest() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST_F (FilterContainerLanguageTest, TheNameColumnTakesTheLongestNameAndTheSlidersMoveRight)
{
    FilterContainerComponent column ({shelf (FilterSection::lowShelf), shelf (FilterSection::highShelf)});
    column.setSize (FilterControlComponent::groupRowWidth, 200);
    column.resized();

    int widest = 0;

    for (int i = 0; i < column.getNumRows(); ++i)
        widest = juce::jmax (widest, column.getRow (i).nameWidthNeeded());

    // If the translation did not take hold, the names could fit the least width and the checks
    // below would prove nothing about widening.
    ASSERT_GT (widest, FilterControlComponent::leastNameWidth);

    for (int i = 0; i < column.getNumRows(); ++i)
    {
        auto& row = column.getRow (i);
        EXPECT_EQ (row.getNameWidth(), widest) << row.getLabelText();
        // The slider keeps its distance from the name column.
        EXPECT_EQ (row.getFrequencySlider().getX(), widest) << row.getLabelText();
        EXPECT_GE (row.getGainSlider().getX(), row.getFrequencySlider().getRight());
    }
}

TEST (FilterContainerComponent, EnglishNamesKeepTheLeastNameColumn)
{
    FilterContainerComponent column ({shelf (FilterSection::lowShelf), shelf (FilterSection::highShelf)});
    column.setSize (FilterControlComponent::groupRowWidth, 200);
    column.resized();

    for (int i = 0; i < column.getNumRows(); ++i)
    {
        EXPECT_EQ (column.getRow (i).getNameWidth(), FilterControlComponent::leastNameWidth);
        EXPECT_EQ (column.getRow (i).getFrequencySlider().getX(), FilterControlComponent::leastNameWidth);
    }
}
