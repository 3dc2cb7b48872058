#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class KNetDevice;
class SystemSetup;

/** What the main control view shows of the system besides the levels: the network status, the
    calibration button, the click mode and the SPL text, worked out from plain values. */
namespace MainViewState
{
/** The status text (translated): the adapter offline, a device of the active group offline, or OK.
    Devices without a model, or whose model is outside the active group, do not count. */
juce::String statusText (bool adapterOnline, const std::vector<KNetDevice*>& devices);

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

/** Whether a device of the list has a model in the active group whose calibration was modified by
    hand (statuses 2 and 4). */
bool isCalibrationModified (const std::vector<KNetDevice*>& devices);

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

/** A placed, in-group subwoofer with a crossover above full band: the bass-management bypass is
    offered only then. The caller holds the controller's state lock. */
bool isBassManagementActive (const std::vector<KNetDevice*>& devices);

/** Device classes that count as subwoofers for bass management. */
bool isSubwooferClass (const juce::String& className);
} // namespace MainViewState
