/*
 * Turns plain values into the texts and button states of the view, with nothing kept between calls
 * but the constant word list. The stored click mode is read in two ways: clickModeIndex() looks it
 * up in that list, while notAvailableText() goes through CellClickMode::parse().
 */
#include "control/MainViewState.h"

#include "control/AdapterProblem.h"
#include "devices/SpeakerGroup.h"
#include "layout/CellClickMode.h"

#include <cmath>

namespace MainViewState
{
juce::String statusText (bool adapterOnline, bool groupDeviceOffline, const juce::String& adapterOpenProblem)
{
    // The open problem counts only while the adapter is offline, and either adapter text hides an
    // offline group device.
    if (!adapterOnline && adapterOpenProblem.isNotEmpty())
        return AdapterProblem::text (adapterOpenProblem);

    if (!adapterOnline)
        return TRANS ("Status: Adapter Offline");

    if (groupDeviceOffline)
        return TRANS ("Status: LS Offline");

    return TRANS ("Status: OK");
}

CalibrationButton calibrationButton (const juce::String& calibrationStatus, bool modified, bool bypass)
{
    CalibrationButton button;

    // Returning here leaves enabled, on and calibrated at false, whatever modified and bypass say.
    if (calibrationStatus.equalsIgnoreCase (SpeakerGroup::notCalibratedText))
    {
        button.text = TRANS ("Not Calibrated");
        return button;
    }

    button.calibrated = true;
    button.enabled = true;

    if (bypass)
    {
        // The bypass text carries no star, even when modified is true.
        button.text = TRANS ("Cal Bypassed");
        button.on = false;
    }
    else
    {
        button.text = TRANS ("Calibrated") + (modified ? "*" : "");
        button.on = true;
    }

    return button;
}

juce::StringArray calibrationButtonTexts()
{
    const juce::String notCalibrated (SpeakerGroup::notCalibratedText);
    // Runs calibrationButton() once for each of its branches, so the texts follow any change
    // there; the calibrated one is asked for with its star.
    return {calibrationButton (notCalibrated, false, false).text, calibrationButton ("Calibrated", true, false).text,
            calibrationButton ("Calibrated", false, true).text};
}

const juce::StringArray& clickModeWords()
{
    // A word's position is the index clickModeIndex() returns, so reordering the list changes the
    // meaning of that index.
    static const juce::StringArray words{"solo", "mute", "info", "edit"};
    return words;
}

int clickModeIndex (const juce::String& stored)
{
    if (stored == "solo-x")
        return 0;

    return clickModeWords().indexOf (stored);
}

juce::String splText (int microphoneLevelDb, double correctionOffsetDb)
{
    // Casting NaN or infinity to int is undefined, so they count as 0. The cast cuts towards zero:
    // a level of -40 with an offset of 2.7 gives -40 + 2 + 114 = 76.
    const int offset = std::isfinite (correctionOffsetDb) ? static_cast<int> (correctionOffsetDb) : 0;
    return juce::String (microphoneLevelDb + offset + microphoneLevelOffsetDb) + " dBSPL";
}

juce::String notAvailableText (const juce::String& clickMode)
{
    switch (CellClickMode::parse (clickMode))
    {
    case CellClickMode::Mode::info:
        return TRANS ("Info: the device information panel is not available yet");
    case CellClickMode::Mode::edit:
        return TRANS ("Edit: the acoustic editor is not available yet");
    case CellClickMode::Mode::select:
    case CellClickMode::Mode::solo:
    case CellClickMode::Mode::mute:
    case CellClickMode::Mode::none:
        break;
    }

    return {};
}
} // namespace MainViewState
