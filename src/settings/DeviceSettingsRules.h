#pragma once

#include <juce_core/juce_core.h>

/** What the device settings dialogs decide without a window: which dialog a device's class opens,
    the crossover items and values, the input select mask of the channel toggles and the
    calibration group ID shown. */
namespace DeviceSettingsRules
{
/** The dialog of a class, by the exact class name of the device's model in the active group. */
enum class DialogKind
{
    none, ///< any other class, and a device without a model in the group
    subwooferGen1,
    subwooferGen2,
    monitorGen1,
    tkMonitor,
    monitorGen2,
    wooferExtension,
    digitalInterface
};

DialogKind dialogKindFor (const juce::String& className);

constexpr int fullBand = 1;
constexpr int firstCrossoverHz = 50;
constexpr int crossoverStepHz = 5;
constexpr int crossoverItems = 12; ///< "Full Band", then 50 ... 100 Hz

/** "Full Band", "50Hz", ..., "100Hz" (untranslated). */
const juce::StringArray& crossoverItemTexts();

/** The value of item index 0 ... 11: 1 (full band), then 45 + 5 x index Hz; 1 for any other index. */
int crossoverOfItem (int index);

/** The text a crossover value shows as: "Full Band" for 1, else the number followed by "Hz". */
juce::String crossoverText (int value);

/** The input select mask of the three toggles: A 1, B 2, analog 4. */
constexpr int channelMask (bool a, bool b, bool analog)
{
    return (a ? 1 : 0) + (b ? 2 : 0) + (analog ? 4 : 0);
}

constexpr int digitalGroupInput = 1; ///< the group's effective input mode when digital

constexpr int minCalibrationGroupId = 0, maxCalibrationGroupId = 100;

/** The ID the slider shows: the stored one within 0 ... 100, else 0. */
constexpr int shownCalibrationGroupId (int stored)
{
    return stored >= minCalibrationGroupId && stored <= maxCalibrationGroupId ? stored : 0;
}
} // namespace DeviceSettingsRules
