/*
 * Pins the exact text shown for a group's settings. A Summary is filled with plain values and
 * GroupPresetInfo::text turns it into lines, whose wording, order and blank separators are
 * compared as they stand. The calibration line, the tonal preset names and the list of phase
 * linearity models have rules of their own and are also tested directly.
 */
#include "layout/GroupPresetInfo.h"

#include <gtest/gtest.h>

namespace
{
// The base that two tests share: one compares its whole text, the other changes single fields. A
// new value here therefore changes the expected lines of the first.
GroupPresetInfo::Summary workedExample()
{
    GroupPresetInfo::Summary s;
    s.calibrationStatus = "Calibrated";
    s.inGroupCalibrationKinds = {3, 3};
    s.effectiveInputMode = 4;
    s.globalBassManagement = true;
    s.crossoverHz = 85;
    s.tonalPreset = 0;
    s.systemDelayMs = 0;
    s.sensitivityDb = -23.0f;
    return s;
}
} // namespace

TEST (GroupPresetInfoTest, WorkedExampleIsNineLines)
{
    EXPECT_EQ (GroupPresetInfo::text (workedExample()), "Calibrated: Yes (RoomFit 2)\n"
                                                        "Signal: Analog\n"
                                                        "\n"
                                                        "Bass Management: Global, 85Hz\n"
                                                        "Tonecraft: None\n"
                                                        "\n"
                                                        "System Delay: 0ms\n"
                                                        "Group Sensitivity: -23.0dB\n"
                                                        "\n");
}

TEST (GroupPresetInfoTest, CalibrationLineByStatusTextAndInGroupKinds)
{
    struct Case
    {
        juce::String status;
        std::vector<int> kinds;
        juce::String expected;
    };

    // The kinds are walked in order. 1 and 3 give RoomFit 1 and RoomFit 2, and a later entry
    // replaces an earlier one; 2 and 4 give the modified forms and stop the walk. So {1, 1, 2, 3}
    // stops at 2 and never reaches 3, while in {3, -1} the unknown last kind removes the name
    // again. A status of "Not calibrated!" gives No whatever the kinds are.
    const std::vector<Case> cases{
        {"Not calibrated!", {3}, "Calibrated: No"},
        {"NOT CALIBRATED!", {2}, "Calibrated: No"}, // compared ignoring case
        {"Calibrated", {}, "Calibrated: Yes"},      // no model in the group
        {"Calibrated", {1}, "Calibrated: Yes (RoomFit 1)"},
        {"Calibrated", {3}, "Calibrated: Yes (RoomFit 2)"},
        {"Calibrated", {1, 3}, "Calibrated: Yes (RoomFit 2)"}, // the last one decides
        {"Calibrated", {3, 1}, "Calibrated: Yes (RoomFit 1)"},
        {"Calibrated", {1, 1, 2, 3}, "Calibrated: Yes (RoomFit 1 - Modified)"}, // wherever it stands
        {"Calibrated", {3, 4}, "Calibrated: Yes (RoomFit 2 - Modified)"},
        {"Calibrated", {4, 2}, "Calibrated: Yes (RoomFit 2 - Modified)"}, // the first modified ends the walk
        {"Calibrated", {3, -1}, "Calibrated: Yes"},
        {"Calibrated", {7}, "Calibrated: Yes"}, // an unknown kind
    };

    for (const auto& c : cases)
    {
        GroupPresetInfo::Summary s;
        s.calibrationStatus = c.status;
        s.inGroupCalibrationKinds = c.kinds;
        EXPECT_EQ (GroupPresetInfo::calibrationLine (s), c.expected) << c.status;
    }
}

TEST (GroupPresetInfoTest, OtherLinesFollowTheGroupValues)
{
    auto s = workedExample();
    s.effectiveInputMode = 1;
    // crossoverHz keeps its 85 here, yet the line must read Individual with no frequency.
    s.globalBassManagement = false;
    s.tonalPreset = 3;
    s.systemDelayMs = 12;
    s.sensitivityDb = 4.3f;
    s.hasPhaseLinearityMonitor = true;
    s.groupDelayCompensation = 2;

    // Lines are picked by index, counting the blank ones at 2, 5 and 8. The phase linearity line
    // comes at 9, after the worked example's nine lines, because the group has a monitor for it.
    const auto lines = juce::StringArray::fromLines (GroupPresetInfo::text (s));
    EXPECT_EQ (lines[1], "Signal: Digital");
    EXPECT_EQ (lines[3], "Bass Management: Individual");
    EXPECT_EQ (lines[4], "Tonecraft: Video Screen: 6kHz, +3.0dB");
    EXPECT_EQ (lines[6], "System Delay: 12ms");
    EXPECT_EQ (lines[7], "Group Sensitivity: 4.3dB");
    EXPECT_EQ (lines[9], "Extended Phase Linearity: ON");

    s.globalBassManagement = true;
    // A crossover of 1 is not printed as a frequency but stands for Full Band.
    s.crossoverHz = 1;
    s.groupDelayCompensation = 1;
    const auto second = juce::StringArray::fromLines (GroupPresetInfo::text (s));
    EXPECT_EQ (second[3], "Bass Management: Global, Full Band");
    EXPECT_EQ (second[9], "Extended Phase Linearity: OFF");
}

TEST (GroupPresetInfoTest, TonalPresetNamesWithFallback)
{
    // Numbers outside 1 to 5 read as None, the same name as preset 0.
    const std::vector<std::pair<int, juce::String>> names{{0, "None"},
                                                          {1, "HF Tilt: 6kHz, -2dB"},
                                                          {2, "HF Tilt: 6kHz, -4dB"},
                                                          {3, "Video Screen: 6kHz, +3.0dB"},
                                                          {4, "Modified X-Curve"},
                                                          {5, "Manual"},
                                                          {6, "None"},
                                                          {-1, "None"}};

    for (const auto& [preset, name] : names)
        EXPECT_EQ (GroupPresetInfo::tonalPresetName (preset), name) << preset;
}

TEST (GroupPresetInfoTest, PhaseLinearityModels)
{
    for (const auto* model : {"Q203A", "Q205A", "Q207B", "Q208A"})
        EXPECT_TRUE (GroupPresetInfo::offersPhaseLinearity (model)) << model;

    // The match is exact: a different last letter, lower case or a trailing space is refused.
    for (const auto* model : {"Q207A", "q203a", "", "Q203A "})
        EXPECT_FALSE (GroupPresetInfo::offersPhaseLinearity (model)) << model;
}
