/*
 * Checks when the toast panel may open by itself and how its two stored settings are read.
 * Settings go in as text and come out as a delay and a location within fixed ranges. The decision
 * then combines the delay, whether the window is hidden, which program is in front and the last
 * level the rule accepted, which makes the order of calls on one rule object matter.
 */
#include "app/ToastOpenRule.h"

#include <gtest/gtest.h>

namespace
{
using Owner = ForegroundWindow::Owner;

// A null pointer leaves the key unset, which is a different case from storing an empty text.
ToastOpenRule::Settings read (const char* delay, const char* location)
{
    juce::PropertySet settings;

    if (delay != nullptr)
        settings.setValue ("toastPanelDelay_s", delay);
    if (location != nullptr)
        settings.setValue ("toastPanelLocation", location);

    return ToastOpenRule::readSettings (settings);
}
} // namespace

TEST (ToastOpenRuleTest, SettingsAreHeldToTheirRanges)
{
    struct Case
    {
        const char* delay;
        const char* location;
        int expectedDelay;
        int expectedLocation;
    };

    // A delay comes out as -1 or as 2 to 5: 0 and 1 are raised to 2, 6 is lowered to 5. A location
    // outside 0 to 8 becomes 0 instead of the nearest end, so "9" gives 0 and not 8.
    const Case cases[] = {
        {nullptr, nullptr, -1, 0},            // missing: never, top left
        {"-1", "8", -1, 8},                   //
        {"3", "4", 3, 4},                     //
        {"2", "0", 2, 0},                     //
        {"5", "7", 5, 7},                     //
        {"0", "9", 2, 0},                     // 0 s shows for the shortest time; an unknown place is 0
        {"1", "-3", 2, 0},                    //
        {"6", "1", 5, 1},                     //
        {"2147483647", "3", 5, 3},            // no overflow of the timer's milliseconds
        {"99999999999999999999", "2", -1, 2}, // no number at all
        {"-7", "2", -1, 2},                   // any negative: never
        {"abc", "x", -1, 0},                  //
        {"", "", -1, 0},                      //
        {" 4 ", "5", 4, 5},                   //
        {"3.5", "5.0", -1, 0},                // not whole numbers
    };

    for (const auto& c : cases)
    {
        const auto settings = read (c.delay, c.location);
        EXPECT_EQ (settings.delaySeconds, c.expectedDelay) << (c.delay ? c.delay : "(missing)");
        EXPECT_EQ (settings.location, c.expectedLocation) << (c.location ? c.location : "(missing)");
    }
}

TEST (ToastOpenRuleTest, OpensOnlyForAnotherProgramInFrontOrAHiddenWindow)
{
    struct Case
    {
        const char* what;
        int delay;
        bool hidden;
        Owner foreground;
        bool opens;
    };

    const Case cases[] = {
        {"never", -1, true, Owner::otherProcess, false},
        {"our window in front", 3, false, Owner::thisProcess, false},
        {"no window in front", 3, false, Owner::none, false},
        {"another program in front", 3, false, Owner::otherProcess, true},
        {"hidden window, ours in front", 3, true, Owner::thisProcess, true},
        {"hidden window, nothing in front", 3, true, Owner::none, true},
    };

    for (const auto& c : cases)
    {
        // A new rule for each case, since it remembers a level. At -20 the level differs from the
        // initial 0, so a refusal can only come from the other conditions.
        ToastOpenRule rule;
        EXPECT_EQ (rule.shouldOpen ({c.delay, 0}, c.hidden, c.foreground, -20.0f, true), c.opens) << c.what;
    }
}

TEST (ToastOpenRuleTest, TheSameLevelTwiceOpensOnceButOtherNotificationsAlwaysCount)
{
    ToastOpenRule rule;
    const ToastOpenRule::Settings settings{3, 0};
    const auto other = Owner::otherProcess;

    EXPECT_FALSE (rule.shouldOpen (settings, false, other, 0.0f, true)) << "the level seen at start is 0";
    EXPECT_TRUE (rule.shouldOpen (settings, false, other, -30.0f, true));
    EXPECT_FALSE (rule.shouldOpen (settings, false, other, -30.0f, true));
    EXPECT_TRUE (rule.shouldOpen (settings, false, other, -30.0f, false)) << "mute, dim, group ... at the same level";
    // Refused because our own window is in front, so -31 is not remembered; that is why the same
    // level still opens the panel in the last line.
    EXPECT_FALSE (rule.shouldOpen (settings, false, Owner::thisProcess, -31.0f, true));
    EXPECT_EQ (rule.getLastLevel(), -30.0f) << "a refused notification leaves the level seen";
    EXPECT_TRUE (rule.shouldOpen (settings, false, other, -31.0f, true));
}
