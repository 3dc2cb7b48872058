#pragma once

#include "control/LevelReference.h"

#include <juce_core/juce_core.h>

/** The master level as the main view shows it, and the arithmetic of the level controls: the
    level text, the reference and preset button texts and states, the level limit and the level
    restriction notice. Message-thread values only; nothing here sends anything. */
namespace LevelTexts
{
constexpr float offLevelDb = -130.0f;
constexpr float lowestLimitDb = -60.0f;

/** The setup's level limit as the controls use it: 0 (no limit) when it is above 0 or not a
    number, -60 when below. */
float sanitiseLimit (float limit);

/** The level applied for a request x: max (-130, min (limit, x)); a non-finite x gives -130. */
float clampToLimit (float x, float limit);

/** Whether the "Level Restriction Set" notice shows for this level. */
bool isRestricted (float level, float limit);

/** "-20.0 dB", or "80.0 dBSPL" while the SPL display is on and a reference exists. */
juce::String levelText (double sliderValue, bool referenceButtonOn, const LevelReference& reference);

/** What the reference button, the bracket and the two preset buttons show. */
struct ReferenceView
{
    juce::String referenceText; // "No Ref Level" (translated) or "SPL"
    bool referenceEnabled = false;
    bool referenceOn = false;
    bool bracketShown = false;
    juce::String preset1Text, preset2Text;
    bool preset1On = false, preset2On = false;
};

ReferenceView referenceView (bool splDisplay, const LevelReference& reference, float preset1, float preset2,
                             float currentVolume);

/** A preset button's target: the preset, or the limit when the preset lies above it (then the
    notice shows). */
struct PresetTarget
{
    float level = offLevelDb;
    bool restricted = false;
};

PresetTarget presetTarget (float preset, float limit);
} // namespace LevelTexts
