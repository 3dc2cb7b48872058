/*
 * Checks the settings rules as plain functions: values go in and the results are compared with
 * expected ones, with no controller, device or window involved. The store tests follow one path,
 * from the item chosen in each list to the values, from those to the log lines, and from the
 * store's result to its outcome. The others look up what a device class offers, carry a test
 * signal's choices into the model's state and check display texts. The tests share no state, so
 * their order does not matter.
 */
#include "settings/DeviceInfo.h"
#include "settings/DeviceSettingsRules.h"
#include "settings/StoreSettingsRules.h"
#include "settings/TestSignalRules.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

TEST (StoreSettingsRulesTest, ValuesOfEachItemAndBack)
{
    namespace R = StoreSettingsRules;
    // The position is the list index and the entry the delay it must give: index 3 gives 30 and
    // loads back as 3. The first item's -1 means no delay at all, which the log prints as
    // "Disabled".
    const int minutes[] = {-1, 2, 10, 30, 60, 120, 180, 240};

    for (int i = 0; i < 8; ++i)
    {
        R::Choice c;
        c.delayIndex = i;
        EXPECT_EQ (R::toValues (c).zdtDelay, minutes[i]);
        EXPECT_EQ (R::load (R::toValues (c)).delayIndex, i);
    }

    R::Choice c;
    // An index of -1 must not leak into the values as it stands: sensitivity and LEDs fall back to
    // 0 and the input mode to 3. For the delay, -1 is itself the value of the first item.
    c.delayIndex = c.sensitivityIndex = c.ledIndex = c.inputIndex = -1; // nothing selected
    const auto v = R::toValues (c);
    EXPECT_EQ (v.zdtDelay, -1);
    EXPECT_EQ (v.zdtSensitivity, 0);
    EXPECT_EQ (v.ledDisable, 0);
    EXPECT_EQ (v.inputMode, 3);

    // With an item selected the fallback no longer applies: input index 2 gives 2, not 3.
    c.ledIndex = 1;
    c.inputIndex = 2;
    EXPECT_EQ (R::toValues (c).ledDisable, 1);
    EXPECT_EQ (R::toValues (c).inputMode, 2);
}

TEST (StoreSettingsRulesTest, LogLinesAndQuestion)
{
    namespace R = StoreSettingsRules;
    // The limit itself is still accepted without a question; only a level below it asks.
    EXPECT_FALSE (R::asksLowStartupLevel (-40.0));
    EXPECT_TRUE (R::asksLowStartupLevel (-40.5));

    // In order: level, delay, sensitivity, LEDs, input mode. So 2 reads "Low", 1 reads "Disabled"
    // for the LEDs and 3 reads "Automatic".
    R::Values v{-40.5f, -1, 2, 1, 3};
    EXPECT_EQ (R::settingsLogLines (v),
               juce::StringArray ({"Start to Store Settings to the monitors...", "    Startup Level: -40.5",
                                   "    ZDT Delay: Disabled", "    ZDT Sensitivity: Low", "    Leds: Disabled",
                                   "    Input Mode: Automatic"}));
    // A whole level loses its decimals, while -40.5 above keeps its one.
    EXPECT_EQ (R::levelText (0.0), "0");
    EXPECT_EQ (R::levelText (-60.0), "-60");
}

TEST (StoreSettingsRulesTest, OutcomeOfAStoreAndItsCount)
{
    namespace R = StoreSettingsRules;
    using C = R::SwitchCount;
    // A failed store is failed whatever the count says. For a successful one the number of
    // switches off matters only when the count was completed: 0 off after a count that never
    // started must still warn.
    const struct
    {
        bool stored;
        C count;
        int off;
        R::Outcome outcome;
        // Null where the store failed: no log line is compared then.
        const char* line;
    } cases[] = {
        {true, C::counted, 0, R::Outcome::stored, "    Result: OK, Settings Stored (all stored DIPs ON)"},
        {true, C::counted, 2, R::Outcome::storedSwitchesOff,
         "    Result: Warning, Settings Stored (some stored DIPs OFF)"},
        {true, C::notStarted, 0, R::Outcome::storedSwitchesOff,
         "    Result: Warning, Settings Stored (some stored DIPs OFF)"}, // not counted: warns as a silent switch
        {true, C::stopped, 0, R::Outcome::storedCountStopped,
         "    Result: Warning, Settings Stored (the count of stored DIPs was STOPPED before its end)"},
        {false, C::counted, 0, R::Outcome::failed, nullptr},
        {false, C::stopped, 0, R::Outcome::failed, nullptr},
    };

    for (const auto& c : cases)
    {
        const auto outcome = R::outcomeOf (c.stored, c.count, c.off);
        EXPECT_EQ (outcome, c.outcome) << c.stored << " " << (int)c.count << " " << c.off;

        if (c.line != nullptr)
        {
            EXPECT_EQ (R::resultLogLine (outcome), c.line);
        }
    }
}

TEST (DeviceSettingsRulesTest, OpeningTableAndCrossoverItems)
{
    using K = DeviceSettingsRules::DialogKind;
    // The whole class name decides, case included, unlike the mute toggles further down.
    EXPECT_EQ (DeviceSettingsRules::dialogKindFor ("TKSubwooferGen1"), K::subwooferGen1);
    EXPECT_EQ (DeviceSettingsRules::dialogKindFor ("ThreewayGen1_1"), K::monitorGen1);
    EXPECT_EQ (DeviceSettingsRules::dialogKindFor ("AesEbuDevGen2"), K::digitalInterface);
    EXPECT_EQ (DeviceSettingsRules::dialogKindFor ("threewaygen2"), K::none) << "exact comparison";
    EXPECT_EQ (DeviceSettingsRules::dialogKindFor ("UnKnowDevice"), K::none);

    const auto& items = DeviceSettingsRules::crossoverItemTexts();
    ASSERT_EQ (items.size(), 12);
    EXPECT_EQ (items[0], "Full Band");
    EXPECT_EQ (items[1], "50Hz");
    EXPECT_EQ (items[11], "100Hz");
    // Item 0 carries the value 1, not a frequency. The items checked after it fit steps of 5 Hz
    // from 50: item 8 is 50 + 7 * 5 = 85 and item 11 is 50 + 10 * 5 = 100.
    EXPECT_EQ (DeviceSettingsRules::crossoverOfItem (0), 1);
    EXPECT_EQ (DeviceSettingsRules::crossoverOfItem (8), 85);
    // One bit for each channel: the outer two give 1 + 4 = 5, and the middle one's 2 stays clear.
    EXPECT_EQ (DeviceSettingsRules::channelMask (true, false, true), 5);
    // An id too high to be shown becomes 0, while 100 is still shown as it is.
    EXPECT_EQ (DeviceSettingsRules::shownCalibrationGroupId (150), 0);
    EXPECT_EQ (DeviceSettingsRules::shownCalibrationGroupId (100), 100);
}

TEST (TestSignalRulesTest, MuteTogglesByClassIgnoringCase)
{
    struct Case
    {
        const char* className;
        bool first, second, third;
    };

    // Three-way classes enable all three toggles, a two-way class leaves out the middle one and a
    // subwoofer has only the first. Names the rule does not know, the empty one included, enable
    // none.
    for (const auto& k : {Case{"TwowayGen1", true, false, true}, Case{"THREEWAYGEN2", true, true, true},
                          Case{"threewaygen1_1", true, true, true}, Case{"TKSubwooferGen1", true, false, false},
                          Case{"TKMonitorGen1", false, false, false}, Case{"", false, false, false},
                          Case{"AesEbuDev", false, false, false}})
    {
        const auto t = TestSignalRules::muteTogglesFor (k.className);
        EXPECT_EQ (t[0].enabled, k.first) << k.className;
        EXPECT_EQ (t[1].enabled, k.second) << k.className;
        EXPECT_EQ (t[2].enabled, k.third) << k.className;
        // A toggle the class has no use for is disabled but stays in view; the woofer extension
        // below is the one that hides its third.
        EXPECT_TRUE (t[2].visible);
    }

    const auto w = TestSignalRules::muteTogglesFor ("WooferExtensionGen2");
    EXPECT_EQ (w[0].text, "Rear Woofer");
    EXPECT_FALSE (w[2].visible);
}

// Each of the window's choices lands on its own field of the model's signal state, and nothing
// else is set: a mute toggle that silenced another driver would go unnoticed on a page.
TEST (TestSignalRulesTest, EachChoiceReachesItsFieldOfTheModelState)
{
    using Model = ModelValues::SignalState;

    // Gathers the model's fields into one tuple, so that a field set by mistake fails the case
    // too. A field added to the model goes unchecked until it is listed here.
    const auto fields = [] (const Model& m)
    {
        return std::make_tuple (m.noise, m.pinkNoise, m.sineTone, m.measurement, m.muteAll, m.muteWoofer, m.muteMiddle,
                                m.muteTweeter, m.noiseVariant, m.sineHz);
    };

    struct Case
    {
        const char* name;
        TestSignalRules::SignalState window;
        Model expected;
    };

    // The frequency is passed on even without a sine, so the cases that play none give 0 to equal
    // the model's own states.
    const auto window = [] (bool pink, bool sine, std::array<bool, 3> mutes, int hz)
    {
        TestSignalRules::SignalState s;
        s.pink = pink;
        s.sine = sine;
        s.mutes = mutes;
        s.frequencyHz = hz;
        return s;
    };

    Model closingFrequencyOnly; // the sine's frequency goes along while no sine plays
    closingFrequencyOnly.sineHz = TestSignalRules::closingFrequencyHz;

    const Case cases[] = {
        {"closing", TestSignalRules::SignalState::closing(), closingFrequencyOnly},
        {"pink", window (true, false, {}, 0), Model::pink()},
        {"sine", window (false, true, {}, 440), Model::sine (440)},
        {"first driver", window (false, false, {true, false, false}, 0), Model::idle().withMutedWoofer()},
        {"second driver", window (false, false, {false, true, false}, 0), Model::idle().withMutedMiddle()},
        {"third driver", window (false, false, {false, false, true}, 0), Model::idle().withMutedTweeter()},
    };

    for (const auto& c : cases)
        EXPECT_EQ (fields (c.window.toModelState()), fields (c.expected)) << c.name;
}

TEST (DeviceInfoTest, Texts)
{
    // The number is a sum of bits: 4 for analog, 1 for Dig.A and 2 for Dig.B, so 5 is 4 + 1 and 7
    // is all three. 8 lies outside them and gives an empty text.
    EXPECT_EQ (DeviceInfo::inputsTextOf (0), "none");
    EXPECT_EQ (DeviceInfo::inputsTextOf (5), "Analog + Dig.A");
    EXPECT_EQ (DeviceInfo::inputsTextOf (7), "Analog + Dig.A+B");
    EXPECT_EQ (DeviceInfo::inputsTextOf (8), "");
    // The flag comes first: without it even a valid 85 reads "N/A". With it, 1 and 0 have texts of
    // their own and 80 is shown as a bare number.
    EXPECT_EQ (DeviceInfo::bassManagementText (false, 85), "N/A");
    EXPECT_EQ (DeviceInfo::bassManagementText (true, 1), "Full Band");
    EXPECT_EQ (DeviceInfo::bassManagementText (true, 0), "85Hz / A-HP");
    EXPECT_EQ (DeviceInfo::bassManagementText (true, 80), "80");
    EXPECT_EQ (DeviceInfo::modeName (1), "Directivity continous");
    EXPECT_EQ (DeviceInfo::modeName (5), "N/A");
    EXPECT_EQ (DeviceInfo::ratingText (87.5f), "87.5");
    EXPECT_EQ (DeviceInfo::ratingText (100.0f), "100");
    // The class matches in any case, but the model text must match exactly: "r602a" is refused.
    EXPECT_TRUE (DeviceInfo::isWooferSystemItself ("subwoofergen2", "R602A"));
    EXPECT_FALSE (DeviceInfo::isWooferSystemItself ("WooferExtensionGen2", "r602a"));

    DeviceLiveValues live;
    // Both flags are set at once to show that clipping wins over protection.
    live.clipped = live.protection = true;
    EXPECT_EQ (live.status(), DeviceLiveValues::Status::clipped);
    // -999 stands for a value that is not known; a low but real -130 is still shown.
    EXPECT_EQ (DeviceLiveValues::valueText (-999), "N/A");
    EXPECT_EQ (DeviceLiveValues::valueText (-130), "-130");
}
