/*
 * Composes the multi-line text that sums up a group's settings. summarise copies the values from
 * the group and device snapshots into a Summary, and text turns that Summary into translated
 * lines, with calibrationLine supplying the first line and tonalPresetName the name of the tonal
 * preset. The text step takes its values from the Summary alone, so it needs no snapshot at hand.
 */
#include "layout/GroupPresetInfo.h"

#include "controller/GroupSettingsChoices.h"
#include "devices/SpeakerGroup.h"

namespace GroupPresetInfo
{
namespace
{
// Both strings are built during static initialisation, so text and calibrationLine must not be
// called from another file's static initialiser.
const juce::String separator (": ");
const juce::String lineBreak ("\n");
} // namespace

juce::String calibrationLine (const Summary& summary)
{
    const auto label = TRANS ("Calibrated") + separator;

    if (summary.calibrationStatus.equalsIgnoreCase (SpeakerGroup::notCalibratedText))
        return label + TRANS ("No");

    int last = -1;

    // A modified kind ends the search at once, the first one found deciding; otherwise the last
    // kind in the list decides. For example, roomFit1 then roomFit2 reads "RoomFit 2", while
    // roomFit1 then roomFit2Modified reads "RoomFit 2 - Modified".
    for (const int kind : summary.inGroupCalibrationKinds)
    {
        if (kind == roomFit1Modified)
            return label + TRANS ("Yes (RoomFit 1 - Modified)");

        if (kind == roomFit2Modified)
            return label + TRANS ("Yes (RoomFit 2 - Modified)");

        last = kind;
    }

    if (last == roomFit1)
        return label + TRANS ("Yes (RoomFit 1)");

    if (last == roomFit2)
        return label + TRANS ("Yes (RoomFit 2)");

    // A last kind that is neither fit lands here, even when an earlier one in the list was
    // roomFit1.
    return label + TRANS ("Yes");
}

juce::String tonalPresetName (int preset)
{
    switch (preset)
    {
    case 1:
        return TRANS ("HF Tilt: 6kHz, -2dB");
    case 2:
        return TRANS ("HF Tilt: 6kHz, -4dB");
    case 3:
        return TRANS ("Video Screen: 6kHz, +3.0dB");
    case 4:
        return TRANS ("Modified X-Curve");
    case 5:
        return TRANS ("Manual");
    default:
        return TRANS ("None");
    }
}

juce::String text (const Summary& summary)
{
    juce::String result;
    result << calibrationLine (summary) << lineBreak;

    result << TRANS ("Signal") << separator
           << (summary.effectiveInputMode == analogInputMode ? TRANS ("Analog") : TRANS ("Digital")) << lineBreak
           << lineBreak;

    result << TRANS ("Bass Management") << separator;

    // The crossover is looked at only under global management, where the full-band value is shown
    // in words instead of as a frequency.
    if (!summary.globalBassManagement)
        result << TRANS ("Individual");
    else if (summary.crossoverHz == fullBandCrossover)
        result << TRANS ("Global") << ", " << TRANS ("Full Band");
    else
        result << TRANS ("Global") << ", " << juce::String (summary.crossoverHz) << "Hz";

    result << lineBreak;
    result << TRANS ("Tonecraft") << separator << tonalPresetName (summary.tonalPreset) << lineBreak << lineBreak;
    result << TRANS ("System Delay") << separator << juce::String (summary.systemDelayMs) << "ms" << lineBreak;
    result << TRANS ("Group Sensitivity") << separator << juce::String (summary.sensitivityDb, 1) << "dB" << lineBreak
           << lineBreak;

    if (summary.hasPhaseLinearityMonitor)
        result << TRANS ("Extended Phase Linearity") << separator
               << (summary.groupDelayCompensation == extendedPhaseLinearityOn ? TRANS ("ON") : TRANS ("OFF"))
               << lineBreak;

    return result;
}

bool offersPhaseLinearity (const juce::String& modelName)
{
    return GroupSettingsChoices::offersPhaseLinearity (modelName);
}

Summary summarise (const ControllerSnapshot::Group* group, const std::vector<ControllerSnapshot::Device>& devices)
{
    Summary summary;

    // A null group gives a Summary with its default values, and the devices are not searched.
    if (group == nullptr)
        return summary;

    summary.calibrationStatus = group->calibrationStatus;
    summary.inGroupCalibrationKinds = group->inGroupCalibrationKinds;
    summary.effectiveInputMode = group->effectiveInputMode;
    summary.globalBassManagement = group->globalBassManagement;
    summary.crossoverHz = group->crossoverHz;
    summary.tonalPreset = group->tonalPreset;
    summary.systemDelayMs = group->systemDelayMs;
    summary.sensitivityDb = group->sensitivityDb;
    summary.groupDelayCompensation = group->groupDelayCompensation;

    // One matching device settles the flag, so the search stops there. Devices without a model or
    // outside the group are passed over before their model name is looked at.
    for (const auto& device : devices)
    {
        if (device.hasModel && device.inGroup && offersPhaseLinearity (device.modelName))
        {
            summary.hasPhaseLinearityMonitor = true;
            break;
        }
    }

    return summary;
}
} // namespace GroupPresetInfo
