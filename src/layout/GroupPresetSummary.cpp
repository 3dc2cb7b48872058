/*
 * Builds the text of a group summary from a SummaryInput without keeping any state:
 * buildSummaryText() writes the lines in order, the room's metres pass through two helpers that
 * convert to feet while printing, and the group's values go to text().
 */
#include "layout/GroupPresetSummary.h"

namespace GroupPresetInfo
{
namespace
{
// juce::String (double, decimals) always writes a point, whatever the locale.
juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}
} // namespace

juce::String roomDimensionsText (double length, double width, double height)
{
    return fixed (length, 2) + " m x " + fixed (width, 2) + " m x " + fixed (height, 2) + " m  " +
           fixed (length / metresPerFoot, 1) + " ft x (" + fixed (width / metresPerFoot, 1) + " ft x " +
           fixed (height / metresPerFoot, 1) + " ft)";
}

juce::String roomVolumeText (double length, double width, double height)
{
    // Uses the unrounded sides: multiplying the printed 13.1, 9.8 and 8.2 ft would give 1052.7 ft3
    // for the default room instead of 1059.4.
    const double cubicFeet = (length / metresPerFoot) * (width / metresPerFoot) * (height / metresPerFoot);
    return fixed (length * width * height, 1) + " m3 (" + fixed (cubicFeet, 1) + " ft3)";
}

juce::String buildSummaryText (const SummaryInput& input)
{
    juce::String result;
    result << TRANS ("Setup Name") << ": " << input.setupName << "\n";
    result << TRANS ("Group Name") << ": " << input.groupName << "\n\n";
    result << TRANS ("Room Dimensions (L x W x H): ")
           << roomDimensionsText (input.roomLength, input.roomWidth, input.roomHeight) << "\n";
    result << TRANS ("Room Volume: ") << roomVolumeText (input.roomLength, input.roomWidth, input.roomHeight) << "\n\n";
    result << text (input.group);
    // text() already ends its last line, so this break and the next one leave two empty lines
    // before the description.
    result << "\n";
    result << "\n"
           << TRANS ("Description") << ": "
           << "\n"
           << input.description;
    return result;
}
} // namespace GroupPresetInfo
