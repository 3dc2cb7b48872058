/*
 * Builds SystemSetup objects in memory and checks what they hold at the start and how their
 * accessors treat the values given to them. Values out of range, not finite or not offered are
 * clamped, ignored or shown as another mode, and the group accessors work through the active group
 * number, with fixed answers while there is no group. Each test makes its own setup, so nothing
 * carries over from one to the next.
 */
#include "setup/SystemSetup.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST (SystemSetupRecord, DefaultsAreThoseOfANewSetup)
{
    SystemSetup setup;
    const auto& s = setup.getSettings();
    EXPECT_EQ (s.roomWidth, 3.0);
    EXPECT_EQ (s.roomLength, 4.0);
    EXPECT_EQ (s.roomHeight, 2.5);
    EXPECT_EQ (s.theme, "DARK");
    EXPECT_EQ (s.adapterSoftwareVersion, "-");
    EXPECT_EQ (s.micReferenceLevel, 70);
    EXPECT_EQ (s.volume, -90.0f);
    EXPECT_TRUE (s.automaticPowerUp);
    EXPECT_FALSE (s.automaticShutDown);
    EXPECT_EQ (s.ledDisable, 100);
    EXPECT_EQ (s.inputMode, 3);
    EXPECT_EQ (s.gridSize, 7);
    EXPECT_EQ (setup.getGroupCount(), 0);
    EXPECT_EQ (setup.getActiveGroupNumber(), 0);
    EXPECT_EQ (setup.getActiveGroup(), nullptr);
}

TEST (SystemSetupRecord, LevelLimitIsClampedAndNonFiniteIgnored)
{
    // Applied one after the other to one setup: a refused value leaves the one before.
    struct Case
    {
        float requested, expected;
    };

    SystemSetup setup;

    // Infinity is refused like NaN, not clamped to 0. Both come after -30, which is neither end of
    // the range, so a value that was kept can be told from one that was clamped.
    for (const auto c : {Case{5.0f, 0.0f}, Case{-75.0f, -60.0f}, Case{-30.0f, -30.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), -30.0f},
                         Case{std::numeric_limits<float>::infinity(), -30.0f}, Case{0.0f, 0.0f}})
    {
        setup.setVolumeMaxLimit (c.requested);
        EXPECT_EQ (setup.getVolumeMaxLimit(), c.expected) << c.requested;
    }
}

TEST (SystemSetupRecord, InputModeFourIsKeptButShownAsAutomatic)
{
    SystemSetup setup;
    setup.setInputMode (4);
    EXPECT_EQ (setup.getSettings().inputMode, 3);
    setup.getSettings().inputMode = 4; // as a setup file may hold it
    EXPECT_EQ (setup.getInputMode(), 3);
    // getInputMode answers 3 for a stored 4 without writing it back, so reading the mode leaves
    // the record as it was loaded.
    EXPECT_EQ (setup.getSettings().inputMode, 4);
    setup.setInputMode (1);
    EXPECT_EQ (setup.getInputMode(), 1);
}

TEST (SystemSetupRecord, GroupAccessorsFollowTheActiveGroup)
{
    SystemSetup setup;
    EXPECT_EQ (setup.getPresetLevel (1), -50.0f); // no group
    setup.setGroupMute (true);                    // nothing to change, no crash
    EXPECT_FALSE (setup.getGroupMute());

    setup.groups().appendGroup (std::make_unique<SpeakerGroup>());
    setup.groups().appendGroup (std::make_unique<SpeakerGroup>());
    setup.groups().getGroup (2)->setName ("Second");
    setup.setActiveGroupNumber (2);

    // Preset 1 of a new group is -40, which differs from the -50 answered above without a group.
    EXPECT_EQ (setup.getPresetLevel (1), -40.0f);
    EXPECT_EQ (setup.getPresetLevel (2), -50.0f);
    EXPECT_EQ (setup.getPresetLevel (3), -50.0f);
    // Groups count from 1, and 0 asks for the active one, here group 2. A number past the last
    // group gives an empty name.
    EXPECT_EQ (setup.getGroupName (0), "Second");
    EXPECT_EQ (setup.getGroupName (1), "Group");
    EXPECT_EQ (setup.getGroupName (3), "");
    setup.setGroupDim (true);
    EXPECT_TRUE (setup.groups().getGroup (2)->isDim());
    EXPECT_FALSE (setup.groups().getGroup (1)->isDim());

    auto taken = setup.groups().takeGroup (1);
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (setup.getGroupCount(), 1);
    EXPECT_EQ (setup.groups().takeGroup (5), nullptr);
}

TEST (SystemSetupRecord, DecimalsAcceptACommaAndRefuseNonFiniteText)
{
    EXPECT_FLOAT_EQ (SystemSetup::parseDecimal ("3,5"), 3.5f);
    EXPECT_FLOAT_EQ (SystemSetup::parseDecimal ("-12.25"), -12.25f);
    EXPECT_EQ (SystemSetup::parseDecimal ("nan"), 0.0f);
}
} // namespace
