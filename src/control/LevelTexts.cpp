/*
 * Computes the levels, texts and button states of the level controls from plain values, keeping no
 * state. The functions that take a limit pass it through sanitiseLimit first, so they agree that 0
 * means no limit.
 */
#include "control/LevelTexts.h"

#include <cmath>
#include <functional>

namespace LevelTexts
{
float sanitiseLimit (float limit)
{
    if (!std::isfinite (limit) || limit > 0.0f)
        return 0.0f;

    return juce::jmax (lowestLimitDb, limit);
}

float clampToLimit (float x, float limit)
{
    if (!std::isfinite (x))
        return offLevelDb;

    // The limit is at least -60, so it cannot clash with the floor: with limit -20, -10 gives -20
    // and -150 gives -130.
    return juce::jmax (offLevelDb, juce::jmin (sanitiseLimit (limit), x));
}

bool isRestricted (float level, float limit)
{
    limit = sanitiseLimit (limit);
    // Reaching the limit is enough: -20 at limit -20 counts as restricted, 0 at limit 0 does not.
    return limit != 0.0f && level >= limit;
}

juce::String levelText (double sliderValue, bool referenceButtonOn, const LevelReference& reference)
{
    // With 73 dB SPL calibrated at -27, a slider at -20 reads -20 + 27 + 73 = 80.0 dBSPL.
    if (referenceButtonOn && reference.exists())
        return juce::String::formatted ("%.1f dBSPL", sliderValue - reference.calibratedLevel + reference.targetSpl);

    return juce::String::formatted ("%.1f dB", sliderValue);
}

ReferenceView referenceView (bool splDisplay, const LevelReference& reference, float preset1, float preset2,
                             float currentVolume)
{
    ReferenceView view;

    if (!splDisplay || !reference.exists())
    {
        // With a reference but the SPL display off, the button reads "SPL" and can be pressed, but
        // is not lit.
        view.referenceText = reference.exists() ? juce::String ("SPL") : TRANS ("No Ref Level");
        view.referenceEnabled = reference.exists();
        view.bracketShown = reference.exists();
        view.referenceOn = false;
        view.preset1Text = juce::String (preset1, 1) + " dB";
        view.preset2Text = juce::String (preset2, 1) + " dB";
    }
    else
    {
        const auto spl = [&reference] (float preset)
        {
            const double value = reference.targetSpl - (static_cast<double> (reference.calibratedLevel) - preset);
            return juce::String::formatted ("%.0f", value) + " dBSPL";
        };

        view.referenceText = "SPL";
        view.referenceEnabled = true;
        view.referenceOn = true;
        view.bracketShown = true;
        view.preset1Text = spl (preset1);
        view.preset2Text = spl (preset2);
    }

    // The match is exact, so -20.1 does not light a preset of -20; equal presets light together.
    view.preset1On = std::equal_to<float>() (currentVolume, preset1);
    view.preset2On = std::equal_to<float>() (currentVolume, preset2);
    return view;
}

PresetTarget presetTarget (float preset, float limit)
{
    limit = sanitiseLimit (limit);

    if (!std::isfinite (preset))
        return {offLevelDb, false};

    // Preset -10 at limit -20 gives -20 with the notice; preset 5 without a limit gives 0 and no
    // notice.
    if (preset > limit)
        return {limit, limit != 0.0f};

    return {juce::jmax (offLevelDb, preset), false};
}
} // namespace LevelTexts
