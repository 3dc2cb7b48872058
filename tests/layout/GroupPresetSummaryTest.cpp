/*
 * Pins the full summary text of a group, from the setup name down to the description.
 * buildSummaryText puts the names and the room's size and volume before the group's own lines and
 * the description after them. Whole strings are compared, so a changed blank line or trailing
 * space fails as surely as a wrong value.
 */
#include "layout/GroupPresetSummary.h"

#include <gtest/gtest.h>

namespace
{
using GroupPresetInfo::SummaryInput;

// Fields not set here keep their defaults, and the expected texts rely on them: a room of 4 x 3 x
// 2.5 m, an 85 Hz crossover and 0 dB.
SummaryInput newGroup()
{
    SummaryInput input;
    input.setupName = "Studio.tyr";
    input.groupName = "Mix";
    input.group.calibrationStatus = "Not calibrated!";
    return input;
}
} // namespace

TEST (GroupPresetSummary, TheDefaultRoomReadsInMetresAndFeetWithItsBracket)
{
    // Metres have two decimals, feet and volumes one. 4 m is 13.12 ft, shown as 13.1, and 4 x 3 x
    // 2.5 gives 30 m3, about 1059.4 ft3.
    EXPECT_EQ (GroupPresetInfo::roomDimensionsText (4.0, 3.0, 2.5),
               "4.00 m x 3.00 m x 2.50 m  13.1 ft x (9.8 ft x 8.2 ft)");
    EXPECT_EQ (GroupPresetInfo::roomVolumeText (4.0, 3.0, 2.5), "30.0 m3 (1059.4 ft3)");
    EXPECT_EQ (GroupPresetInfo::roomDimensionsText (0.0, 0.0, 0.0),
               "0.00 m x 0.00 m x 0.00 m  0.0 ft x (0.0 ft x 0.0 ft)");
    EXPECT_EQ (GroupPresetInfo::roomVolumeText (0.0, 0.0, 0.0), "0.0 m3 (0.0 ft3)");
}

TEST (GroupPresetSummary, FourGroupsGiveTheirWholeSummaryLineByLine)
{
    struct Case
    {
        const char* what;
        SummaryInput input;
        const char* expected;
    };

    auto modified = newGroup();
    // An empty setup name leaves its label in place with nothing after it.
    modified.setupName = {};
    modified.group.calibrationStatus = "Calibrated 2026-12-01";
    // The walk stops at 2, the first modified kind, so the text says RoomFit 1 - Modified and the
    // 4 has no effect.
    modified.group.inGroupCalibrationKinds = {1, 2, 4};
    modified.group.effectiveInputMode = 1;
    modified.group.tonalPreset = 3;
    modified.group.systemDelayMs = 7;
    // Rounded to one decimal, this shows as -10.0dB.
    modified.group.sensitivityDb = -10.04f;
    modified.description = "Near field\nmic at ear height";

    auto fullBand = newGroup();
    fullBand.group.calibrationStatus = "Calibrated";
    // With no modified kind the last entry decides, here 1; the reverse order in the individual
    // group gives RoomFit 2.
    fullBand.group.inGroupCalibrationKinds = {3, 1};
    fullBand.group.crossoverHz = 1;
    fullBand.group.tonalPreset = 9;
    fullBand.group.hasPhaseLinearityMonitor = true;
    // 2 reads as ON and 1, used in the next group, as OFF. The line appears in these two groups,
    // which have the monitor, and is absent from the other two.
    fullBand.group.groupDelayCompensation = 2;

    auto individual = newGroup();
    individual.roomLength = individual.roomWidth = individual.roomHeight = 0.0;
    individual.group.calibrationStatus = "Calibrated";
    individual.group.inGroupCalibrationKinds = {1, 3};
    individual.group.globalBassManagement = false;
    individual.group.hasPhaseLinearityMonitor = true;
    individual.group.groupDelayCompensation = 1;
    individual.group.sensitivityDb = -60.0f;

    const Case cases[] = {
        {"a new group", newGroup(),
         "Setup Name: Studio.tyr\nGroup Name: Mix\n\n"
         "Room Dimensions (L x W x H): 4.00 m x 3.00 m x 2.50 m  13.1 ft x (9.8 ft x 8.2 ft)\n"
         "Room Volume: 30.0 m3 (1059.4 ft3)\n\n"
         "Calibrated: No\nSignal: Analog\n\nBass Management: Global, 85Hz\nTonecraft: None\n\n"
         "System Delay: 0ms\nGroup Sensitivity: 0.0dB\n\n\n\nDescription: \n"},
        {"modified calibration, digital, never saved", modified,
         "Setup Name: \nGroup Name: Mix\n\n"
         "Room Dimensions (L x W x H): 4.00 m x 3.00 m x 2.50 m  13.1 ft x (9.8 ft x 8.2 ft)\n"
         "Room Volume: 30.0 m3 (1059.4 ft3)\n\n"
         "Calibrated: Yes (RoomFit 1 - Modified)\nSignal: Digital\n\nBass Management: Global, 85Hz\n"
         "Tonecraft: Video Screen: 6kHz, +3.0dB\n\nSystem Delay: 7ms\nGroup Sensitivity: -10.0dB\n\n\n\n"
         "Description: \nNear field\nmic at ear height"},
        {"full band, unknown preset, phase linearity on", fullBand,
         "Setup Name: Studio.tyr\nGroup Name: Mix\n\n"
         "Room Dimensions (L x W x H): 4.00 m x 3.00 m x 2.50 m  13.1 ft x (9.8 ft x 8.2 ft)\n"
         "Room Volume: 30.0 m3 (1059.4 ft3)\n\n"
         "Calibrated: Yes (RoomFit 1)\nSignal: Analog\n\nBass Management: Global, Full Band\nTonecraft: None\n\n"
         "System Delay: 0ms\nGroup Sensitivity: 0.0dB\n\nExtended Phase Linearity: ON\n\n\nDescription: \n"},
        {"individual, empty room, phase linearity off", individual,
         "Setup Name: Studio.tyr\nGroup Name: Mix\n\n"
         "Room Dimensions (L x W x H): 0.00 m x 0.00 m x 0.00 m  0.0 ft x (0.0 ft x 0.0 ft)\n"
         "Room Volume: 0.0 m3 (0.0 ft3)\n\n"
         "Calibrated: Yes (RoomFit 2)\nSignal: Analog\n\nBass Management: Individual\nTonecraft: None\n\n"
         "System Delay: 0ms\nGroup Sensitivity: -60.0dB\n\nExtended Phase Linearity: OFF\n\n\nDescription: \n"},
    };

    // The description is added as it is, with its own line break and no newline after it.
    for (const auto& c : cases)
        EXPECT_EQ (GroupPresetInfo::buildSummaryText (c.input), juce::String (c.expected)) << c.what;
}
