#pragma once

#include <juce_core/juce_core.h>

/** The group's tonal-balance presets as the presets dialog lists them: the item texts (index 0 to
    5), the rule that locks the shared shelf rows of the acoustic editor, and when the dialog's
    opener warns about the changed shelves. */
namespace TonalPresets
{
constexpr int none = 0;
constexpr int manual = 5;
constexpr int count = 6;

/** The untranslated item text of preset 0 .. 5; empty for any other index. */
juce::String itemText (int preset);

/** The shared shelf rows are locked while the group's (resolved) preset is not 0. */
inline bool locksSharedShelves (int resolvedPreset)
{
    return resolvedPreset != none;
}

/** The opener's warning: a stored preset above 0 with both shelf gains exactly 0 dB. */
inline bool warnsOfOldShelves (int storedPreset, double lowShelfGain, double highShelfGain)
{
    return storedPreset > none && lowShelfGain == 0.0 && highShelfGain == 0.0;
}

/** The combo's selected index for a stored preset: -1 (nothing selected) outside 0 .. 5. */
inline int comboIndexOf (int preset)
{
    return preset >= 0 && preset < count ? preset : -1;
}
} // namespace TonalPresets
