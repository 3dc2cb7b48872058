/*
 * Turns a filter's list position and its device class into the label and slider ranges of an
 * editor row. deviceRow looks up the class traits and hands the position to one of three row
 * builders; the two for classes with shelves pass positions 0 to 3 on to shelfRow and build the
 * notches themselves. groupRow goes by the filter's type instead. Whatever a builder leaves unset
 * keeps the defaults of RowTraits, and no position is checked against a filter count.
 */
#include "calibration/FilterRowTable.h"

#include "devices/ModelFactory.h"

namespace FilterRowTable
{
namespace
{
constexpr double lowestHz = 10.0;
constexpr double shelfHighestHz = 21000.0;
constexpr double lowNotchHighestHz = 1000.0;
constexpr double subwooferHighestHz = 120.0;

const Range fullBand{lowestHz, shelfHighestHz};
const Range lowBand{lowestHz, lowNotchHighestHz};
const Range cutOnly{-20.0, 0.0};
const Range shelfBoost{-20.0, 3.0};
const Range notchBoost{-20.0, 6.0};
const Range narrowQ{0.5, 10.0};

// The number and the plus sign stay outside the translation, so one translated word serves all
// rows of its kind.
juce::String label (const char* word, int number, bool boost)
{
    return TRANS (word) + " " + juce::String (number) + (boost ? "+" : "");
}

/** The class's traits, its name compared without regard to case (as a setup file names it). */
const ModelTraits& traitsOf (const juce::String& className)
{
    return ModelFactory::traitsOfClassIgnoringCase (className);
}

/** Rows 0 to 3 of the classes with shelves. */
RowTraits shelfRow (int index, bool firstLowShelfBoosts)
{
    RowTraits row;
    row.frequency = fullBand;
    row.qVisible = false;
    // Positions 0 and 1 are low shelves, 2 and 3 high shelves, each pair numbered 1 and 2.
    // Position 2 may always boost, position 0 only if the caller says so; the second shelves keep
    // the default range of -20 to 0 dB.
    const bool low = index < 2;
    const int number = index % 2 + 1;
    const bool boost = number == 1 && (!low || firstLowShelfBoosts);
    row.label = label (low ? "Low Shelf" : "High Shelf", number, boost);

    if (boost)
        row.gain = shelfBoost;

    return row;
}

RowTraits firstGenerationRow (int index)
{
    if (index < 4)
        return shelfRow (index, false);

    RowTraits row;
    row.gain = cutOnly;
    row.frequency = lowBand;

    if (index == 4 || index == 6)
    {
        row.frequency = fullBand;
        row.label = label ("HF Notch", index == 4 ? 1 : 2, false);
    }
    else if (index == 5)
    {
        row.label = label ("LF Notch", 1, false);
    }
    else if (index <= 9)
    {
        // Position 6 belongs to the second HF notch, so the LF count goes on from position 5
        // without a gap: 7 gives 2, 8 gives 3 and 9 gives 4.
        row.label = label ("LF Notch", index - 5, false);
    }

    // From position 10 on the label is empty and the row keeps the low band.
    return row;
}

RowTraits secondGenerationRow (int index, bool wooferExtension)
{
    if (index < 4)
        return shelfRow (index, true);

    RowTraits row;

    if (index == 4 && !wooferExtension)
    {
        row.label = label ("Notch", 1, true);
        row.frequency = lowBand;
        row.gain = notchBoost;
        row.q = narrowQ;
        return row;
    }

    // Position 4 of a woofer extension lands here too, as a cut-only notch 1 over the full band.
    row.label = label ("Notch", index - 3, false);
    row.frequency = fullBand;
    return row;
}

RowTraits notchOnlyRow (int index, Range frequency)
{
    RowTraits row;
    row.label = label ("Notch", index + 1, false);
    row.frequency = frequency;
    row.gain = cutOnly;
    return row;
}
} // namespace

double Range::clamp (double value) const
{
    // Tested first because a NaN fails both comparisons of a limit and would come through
    // unchanged. Positive infinity also gives the minimum, not the maximum.
    if (!std::isfinite (value))
        return minimum;

    return juce::jlimit (minimum, maximum, value);
}

bool isFirstGenerationMonitor (const juce::String& className)
{
    return traitsOf (className).isFirstGenerationMonitor();
}

bool hasShelves (const juce::String& className)
{
    const auto& traits = traitsOf (className);
    return traits.isMonitor() || traits.isWooferExtension();
}

bool isPresetShelfRow (const juce::String& className, int index)
{
    return hasShelves (className) && (index == 0 || index == 2);
}

RowTraits deviceRow (const juce::String& className, int index)
{
    if (index < 0)
        return {};

    const auto& traits = traitsOf (className);

    if (traits.isFirstGenerationMonitor())
        return firstGenerationRow (index);

    if (traits.isSecondGenerationMonitor() || traits.isWooferExtension())
        return secondGenerationRow (index, traits.isWooferExtension());

    if (traits.isSubwoofer())
        return notchOnlyRow (index, {lowestHz, subwooferHighestHz});

    if (traits.isTkMonitor())
        return notchOnlyRow (index, {20.0, 18000.0});

    return {};
}

RowTraits groupRow (const juce::String& type)
{
    RowTraits row;
    row.frequency = fullBand;

    if (type.equalsIgnoreCase (FilterSection::lowShelf) || type.equalsIgnoreCase (FilterSection::highShelf))
    {
        const bool low = type.equalsIgnoreCase (FilterSection::lowShelf);
        row.label = label (low ? "Low Shelf" : "High Shelf", 1, true);
        row.gain = shelfBoost;
        row.qVisible = false;
    }

    return row;
}

std::vector<int> rowOrder (const juce::String& className, int filterCount)
{
    std::vector<int> order;

    // Both passes together place each position exactly once. Ten filters of a first-generation
    // monitor give 0, 1, 2, 3, 5, 7, 8, 9, 4, 6; five give 0 to 4 in order.
    for (int i = 0; i < filterCount; ++i)
        if (!isFirstGenerationMonitor (className) || (i != 4 && i != 6))
            order.push_back (i);

    if (isFirstGenerationMonitor (className))
        for (int i : {4, 6})
            if (i < filterCount)
                order.push_back (i);

    return order;
}
} // namespace FilterRowTable
