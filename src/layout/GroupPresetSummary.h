#pragma once

#include "layout/GroupPresetInfo.h"

#include <juce_core/juce_core.h>

/** The text of the group summary panel: the setup's and the group's names, the room, then the
    lines the group buttons' tooltips show, then the group's description. */
namespace GroupPresetInfo
{
/** What the summary is made of. */
struct SummaryInput
{
    juce::String setupName; ///< the setup file's name with its extension ("" for a setup never saved)
    juce::String groupName;
    double roomLength = 4.0, roomWidth = 3.0, roomHeight = 2.5; ///< metres
    Summary group;                                              ///< the calibration line to the phase linearity
    juce::String description;
};

constexpr double metresPerFoot = 0.3048;

/** The room line's text: "4.00 m x 3.00 m x 2.50 m  13.1 ft x (9.8 ft x 8.2 ft)" for the default
    room. The bracket is part of the text users know. */
juce::String roomDimensionsText (double length, double width, double height);

/** "30.0 m3 (1059.4 ft3)" for the default room. */
juce::String roomVolumeText (double length, double width, double height);

/** The whole summary; the description ends it without a line break. Numbers use a point. */
juce::String buildSummaryText (const SummaryInput& input);
} // namespace GroupPresetInfo
