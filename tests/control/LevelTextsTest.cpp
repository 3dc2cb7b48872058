/*
 * Checks the arithmetic and wording of level controls: typed numbers become levels, levels are
 * held to a limit, and levels become text in dB or dB SPL. The conversions share one rule: a level
 * equal to calibratedLevel stands for targetSpl, and other levels differ from it by the same
 * number of decibels. Without a reference, the SPL display falls back to plain dB.
 */
#include "control/LevelTexts.h"
#include "control/TypedLevel.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (TypedLevelTest, TypedNumberToLevelWithAndWithoutReference)
{
    LevelReference none;
    LevelReference reference;
    reference.targetSpl = 85;
    reference.calibratedLevel = -20.0f;

    // Without SPL the sign typed does not matter: 20 and -20 both give -20.
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (20.0, false, none), -20.0f);
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (-20.0, false, none), -20.0f);
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (0.0, false, none), 0.0f);
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (20.0, true, none), -20.0f) << "SPL display without a reference";
    // 80 is 5 below the target of 85, so the level is 5 below -20, which is -25. With the SPL
    // display off the reference is ignored and 80 gives -80.
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (80.0, true, reference), -25.0f);
    EXPECT_FLOAT_EQ (TypedLevel::toLevel (80.0, false, reference), -80.0f);
}

TEST (LevelTextsTest, LimitClampAndNotice)
{
    struct Case
    {
        float request, limit, applied;
        bool notice;
    };

    // A limit of 0 or above means no limit and gives no notice, though the level still stays
    // within -130 to 0. A request exactly at a real limit does give the notice.
    const std::vector<Case> cases{
        {-5.0f, -10.0f, -10.0f, true},  {-20.0f, -10.0f, -20.0f, false}, {-10.0f, -10.0f, -10.0f, true},
        {0.0f, 0.0f, 0.0f, false},      {5.0f, 0.0f, 0.0f, false},       {-200.0f, 0.0f, -130.0f, false},
        {-20.0f, -30.0f, -30.0f, true}, {-70.0f, -90.0f, -70.0f, false}, // a hand-edited limit below -60 reads -60
        {-50.0f, 12.0f, -50.0f, false},                                  // above 0: no limit
    };

    for (const auto& c : cases)
    {
        const float applied = LevelTexts::clampToLimit (c.request, c.limit);
        EXPECT_FLOAT_EQ (applied, c.applied) << c.request << " limit " << c.limit;
        // Takes the applied level, not the request: -5 and -10 under a limit of -10 both arrive
        // here as -10 and both give the notice.
        EXPECT_EQ (LevelTexts::isRestricted (applied, c.limit), c.notice) << c.request << " limit " << c.limit;
    }

    // Not-a-number falls to the quietest level as a request, but to no limit as a limit.
    EXPECT_FLOAT_EQ (LevelTexts::clampToLimit (std::nanf (""), 0.0f), -130.0f);
    EXPECT_FLOAT_EQ (LevelTexts::sanitiseLimit (std::nanf ("")), 0.0f);
}

TEST (LevelTextsTest, LevelTextInDecibelsOrSpl)
{
    LevelReference reference;
    reference.targetSpl = 85;
    reference.calibratedLevel = -20.0f;

    // -25 is 5 below the calibrated -20, so 85 - 5 gives 80.0.
    EXPECT_EQ (LevelTexts::levelText (-25.0, true, reference), "80.0 dBSPL");
    EXPECT_EQ (LevelTexts::levelText (-25.0, false, reference), "-25.0 dB");
    EXPECT_EQ (LevelTexts::levelText (-90.5, true, LevelReference{}), "-90.5 dB");
    EXPECT_EQ (LevelTexts::levelText (0.0, false, LevelReference{}), "0.0 dB");
}

TEST (LevelTextsTest, ReferenceAndPresetButtons)
{
    // The last three arguments are the two presets and the current level; a preset is on when the
    // level equals it, here the first at -40.
    const auto none = LevelTexts::referenceView (true, LevelReference{}, -40.0f, -50.0f, -40.0f);
    EXPECT_EQ (none.referenceText, "No Ref Level");
    EXPECT_FALSE (none.referenceEnabled);
    EXPECT_FALSE (none.referenceOn);
    EXPECT_FALSE (none.bracketShown);
    EXPECT_EQ (none.preset1Text, "-40.0 dB");
    EXPECT_EQ (none.preset2Text, "-50.0 dB");
    EXPECT_TRUE (none.preset1On);
    EXPECT_FALSE (none.preset2On);

    LevelReference reference;
    reference.targetSpl = 85;
    reference.calibratedLevel = -20.0f;

    const auto spl = LevelTexts::referenceView (true, reference, -40.0f, -50.0f, -50.0f);
    EXPECT_EQ (spl.referenceText, "SPL");
    EXPECT_TRUE (spl.referenceEnabled);
    EXPECT_TRUE (spl.referenceOn);
    EXPECT_TRUE (spl.bracketShown);
    // -40 is 20 below the calibrated -20, so 85 - 20 gives 65, written without a decimal, unlike
    // the dB texts.
    EXPECT_EQ (spl.preset1Text, "65 dBSPL");
    EXPECT_EQ (spl.preset2Text, "55 dBSPL");
    EXPECT_FALSE (spl.preset1On);
    EXPECT_TRUE (spl.preset2On);

    // A reference exists but its display is off: the button stays usable and the presets read in
    // dB.
    const auto offWithReference = LevelTexts::referenceView (false, reference, -40.0f, -50.0f, -30.0f);
    EXPECT_EQ (offWithReference.referenceText, "SPL");
    EXPECT_TRUE (offWithReference.referenceEnabled);
    EXPECT_FALSE (offWithReference.referenceOn);
    EXPECT_TRUE (offWithReference.bracketShown);
    EXPECT_EQ (offWithReference.preset1Text, "-40.0 dB");
}

TEST (LevelTextsTest, PresetAboveTheLimitSetsTheLimit)
{
    // -40 is louder than the limit of -45, so the limit is set instead and the notice is due.
    const auto above = LevelTexts::presetTarget (-40.0f, -45.0f);
    EXPECT_FLOAT_EQ (above.level, -45.0f);
    EXPECT_TRUE (above.restricted);

    const auto below = LevelTexts::presetTarget (-50.0f, -45.0f);
    EXPECT_FLOAT_EQ (below.level, -50.0f);
    EXPECT_FALSE (below.restricted);

    const auto handEdited = LevelTexts::presetTarget (6.0f, 0.0f);
    EXPECT_FLOAT_EQ (handEdited.level, 0.0f);
    EXPECT_FALSE (handEdited.restricted) << "no limit: no notice";
    EXPECT_FLOAT_EQ (LevelTexts::presetTarget (-400.0f, 0.0f).level, -130.0f);
}
