#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The summary of one group preset that the group buttons of the main control view show as their
    tooltips: calibration, input signal, bass management, tonal balance, system delay, sensitivity
    and, when the setup holds a monitor that offers it, extended phase linearity.

    The text is built from plain values (Summary) so that it can be formed and checked without a
    window; summarise() reads them from a group and the devices of the controller's snapshot. */
namespace GroupPresetInfo
{
/** Calibration statuses a model carries (-1: never calibrated). */
enum CalibrationKind
{
    roomFit1 = 1,
    roomFit1Modified = 2,
    roomFit2 = 3,
    roomFit2Modified = 4
};

constexpr int analogInputMode = 4;
constexpr int fullBandCrossover = 1;
constexpr int extendedPhaseLinearityOn = 2;

struct Summary
{
    juce::String calibrationStatus;           // the group's second calibration text ("Not calibrated!")
    std::vector<int> inGroupCalibrationKinds; // of the members in the group, in member order
    int effectiveInputMode = analogInputMode; // 4 analog, anything else digital
    bool globalBassManagement = true;
    int crossoverHz = 85; // 1: full band
    int tonalPreset = 0;
    int systemDelayMs = 0;
    float sensitivityDb = 0.0f;
    bool hasPhaseLinearityMonitor = false; // a device whose current model is in its group is one of them
    int groupDelayCompensation = 2;        // 2: extended phase linearity on
};

/** The calibration line without its line break: "Calibrated: No", "Calibrated: Yes (RoomFit 2)", ... */
juce::String calibrationLine (const Summary& summary);

/** The tonal-balance preset's name (translated); unknown numbers read "None". */
juce::String tonalPresetName (int preset);

/** The whole text, every line ended by a line break. */
juce::String text (const Summary& summary);

/** Whether this model name offers extended phase linearity. */
bool offersPhaseLinearity (const juce::String& modelName);

/** The values of a group; devices is the snapshot's list (their current models are the active
    group's: the extended phase linearity line follows the membership in the active group). A null
    group gives the default summary. */
Summary summarise (const ControllerSnapshot::Group* group, const std::vector<ControllerSnapshot::Device>& devices);
} // namespace GroupPresetInfo
