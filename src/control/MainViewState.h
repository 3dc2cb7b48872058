#pragma once

#include <juce_core/juce_core.h>

/** What the main control view shows of the system besides the levels: the network status, the
    calibration button, the click mode and the SPL text, worked out from plain values. */
namespace MainViewState
{
/** The status text (translated): the adapter offline, a device of the active group offline, or OK.
    Devices without a model, or whose model is outside the active group, do not count
    (ControllerSnapshot::groupDeviceOffline). An offline adapter that is plugged in but cannot be
    opened says why instead (AdapterProblem::text of `adapterOpenProblem`). */
juce::String statusText (bool adapterOnline, bool groupDeviceOffline, const juce::String& adapterOpenProblem = {});

struct CalibrationButton
{
    juce::String text;
    bool enabled = false;
    bool on = false;
    bool calibrated = false; // false: both button colours are the plain button colour
};

/** The calibration button for the active group's second calibration text, whether some in-group
    model's calibration was modified by hand, and the calibration bypass. */
CalibrationButton calibrationButton (const juce::String& calibrationStatus, bool modified, bool bypass);

/** Every text the calibration button can show, in the language in use. */
juce::StringArray calibrationButtonTexts();

/** The click-mode words by box index. */
const juce::StringArray& clickModeWords();

/** The box index for the stored "clickmode" value: "solo" and "solo-x" 0, "mute" 1, "info" 2,
    "edit" 3; -1 for anything else. */
int clickModeIndex (const juce::String& stored);

constexpr const char* clickModeKey = "clickmode";
constexpr const char* defaultClickMode = "edit";

/** The microphone's sound pressure level: level (dB) + the correction offset cut to an integer +
    114, as "<n> dBSPL". */
juce::String splText (int microphoneLevelDb, double correctionOffsetDb);

constexpr int microphoneLevelOffsetDb = 114; // dBFS of the adapter's input to dB SPL

/** What the status line says for a click mode whose window is not built yet ("info", "edit");
    empty for the others. */
juce::String notAvailableText (const juce::String& clickMode);
} // namespace MainViewState
