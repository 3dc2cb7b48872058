/*
 * Turns stored group settings into list and slider values and decides from plain values when
 * calibrations are due again; the functions share no state, and each depends on its arguments and
 * the header's constants alone.
 */
#include "controller/GroupSettingsChoices.h"

#include <cmath>

namespace GroupSettingsChoices
{
int crossoverOfIndex (int index)
{
    if (index == 0)
        return fullBandCrossover;

    if (index < 0 || index >= crossoverItemCount)
        return 0;

    return firstCrossoverHz - crossoverStepHz + crossoverStepHz * index;
}

int indexOfCrossover (int hz)
{
    // Asks crossoverOfIndex for each entry, so the two directions cannot drift apart: 75 gives 6,
    // while 72 gives -1 although isSendableCrossover accepts it.
    for (int index = 0; index < crossoverItemCount; ++index)
        if (crossoverOfIndex (index) == hz)
            return index;

    return -1;
}

bool isSendableCrossover (int hz)
{
    return hz == fullBandCrossover || (hz >= firstCrossoverHz && hz <= lastCrossoverHz);
}

int nearestListCrossover (int hz)
{
    if (hz < firstCrossoverHz - crossoverStepHz)
        return fullBandCrossover;

    // Clamps first, then rounds to whole steps: 73 gives 4.6, so 5 steps and 75 Hz; 130 is cut to
    // 100.
    const int steps = juce::roundToInt ((juce::jlimit (firstCrossoverHz, lastCrossoverHz, hz) - firstCrossoverHz) /
                                        static_cast<double> (crossoverStepHz));
    return firstCrossoverHz + steps * crossoverStepHz;
}

bool offersPhaseLinearity (const juce::String& modelName)
{
    return modelName == "Q203A" || modelName == "Q205A" || modelName == "Q207B" || modelName == "Q208A";
}

bool needsRecalibration (bool calibrated, const juce::StringArray& memberModelNames)
{
    if (!calibrated)
        return false;

    int counted = 0;

    for (const auto& name : memberModelNames)
    {
        if (!offersPhaseLinearity (name))
            return true;

        ++counted;
    }

    // Three members of the listed models give true; two, or an empty list, give false.
    return counted > 2;
}

int delayForSlider (int storedMs, int maximumMs)
{
    // A negative maximum counts as 0, which keeps jlimit's bounds in order.
    return juce::jlimit (0, juce::jmax (0, maximumMs), storedMs);
}

double sensitivityForSlider (float storedDb)
{
    if (!std::isfinite (storedDb))
        return maxSensitivityDb;

    return juce::jlimit (minSensitivityDb, maxSensitivityDb, static_cast<double> (storedDb));
}
} // namespace GroupSettingsChoices
