/*
 * Holds the fixed table of loudness standards and answers lookups by combo box position.
 */
#include "calibration/LoudnessStandards.h"

namespace LoudnessStandards
{
const std::array<Standard, count>& all()
{
    // The order is tied to userIndex and removeIndex in the header: moving an entry means changing
    // those too.
    static const std::array<Standard, count> standards{{
        {"EBU R128", -23, 73},
        {"ATSC A/85 <1,499 ft3", -20, 76},
        {"ATSC A/85 1,500 - 4,999 ft3", -20, 78},
        {"ATSC A/85 5,000 - 9,999 ft3", -20, 80},
        {"ATSC A/85 10,000 - 19,000 ft3", -20, 83},
        {"ATSC A/85 >20,000 ft3", -20, 85},
        {"User Specified", -23, 73},
        {"Remove Calibration", -23, 73},
    }};
    return standards;
}

const Standard& at (int index)
{
    return all()[static_cast<size_t> (juce::isPositiveAndBelow (index, count) ? index : 0)];
}

bool measures (int index)
{
    // Unlike at, an index out of range does not fall back to the first item.
    return juce::isPositiveAndBelow (index, count) && index != removeIndex;
}
} // namespace LoudnessStandards
