#pragma once

#include <juce_core/juce_core.h>

/** What the group settings page's lists stand for in the active group, and the rule of its
    recalibration warning: plain values, so that they are formed and checked without a window. */
namespace GroupSettingsChoices
{
constexpr int fullBandCrossover = 1;
constexpr int firstCrossoverHz = 50, lastCrossoverHz = 100, crossoverStepHz = 5;
constexpr int crossoverItemCount = 12; // "Full band", then 50 Hz to 100 Hz
constexpr int digitalInputMode = 1, analogInputMode = 4;
constexpr int phaseLinearityOn = 2, phaseLinearityOff = 1;
constexpr int maxNameLength = 30;
constexpr int maxDelayMsForTooLittleHeadroom = 10;

/** The crossover of list index i: 0 full band (1), 1 to 11 give 45 + 5 i Hz. An index outside
    the list gives 0 (no crossover at all). */
int crossoverOfIndex (int index);

/** The list index of a stored crossover, or -1 when it is none of the list's values. */
int indexOfCrossover (int hz);

/** Whether a crossover may be sent again as stored when the list shows none: full band or a
    value within the list's range. */
bool isSendableCrossover (int hz);

/** The list value nearest to a crossover that is not sendable: full band below the list's
    range, else the nearest of 50 to 100 Hz. */
int nearestListCrossover (int hz);

/** The model names that offer extended phase linearity. */
bool offersPhaseLinearity (const juce::String& modelName);

/** After the phase-linearity mode changed: the members of the group are visited in list order
    up to the first of another model. The calibrations are due again when the group is calibrated
    and either a member of another model was met or more than two were counted. */
bool needsRecalibration (bool calibrated, const juce::StringArray& memberModelNames);

/** The delay slider's value for a stored delay: within 0 and the maximum. */
int delayForSlider (int storedMs, int maximumMs);

/** The sensitivity slider's value for a stored sensitivity: within -60 and 0 dB; 0 for one that
    is not a number. */
double sensitivityForSlider (float storedDb);

constexpr double minSensitivityDb = -60.0, maxSensitivityDb = 0.0, sensitivityStepDb = 0.1;
} // namespace GroupSettingsChoices
