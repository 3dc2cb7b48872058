#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_core/juce_core.h>

/** What the toast panel shows, worked out apart from the panel: the system state it reads, taken
    from the controller's snapshot, and the texts, colours and button states that follow from it. */
namespace ToastPanelModel
{
/** The state the panel reads. Without an open setup (no active group) hasGroup is false. */
struct Inputs
{
    float level = -130.0f;
    bool mute = false, dim = false, bypass = false, calibrationBypass = false;

    bool hasGroup = false;
    juce::String groupName;
    float preset1 = -40.0f, preset2 = -50.0f;
    bool referenceActive = false;
    int referenceTarget = 0;
    float referenceCalibrated = -120.0f;
    juce::String calibrationText;
    float levelLimit = 0.0f; // "Volume_Max_Limit"; 0 is no limit below full level

    bool hasAdapter = false, adapterOnline = false, microphonePresent = false;
    juce::String adapterOpenProblem; // why an adapter that is plugged in cannot be opened; empty else
    int microphoneLevelDb = 0;
    double microphoneOffset1 = 0.0, microphoneOffset2 = 0.0;
    bool groupDeviceOffline = false; // a device in the active group is offline
};

/** The state colours of the level and status labels (the look and feel's own colour ids). */
enum class StateColour
{
    surface,
    alert,
    caution
};

struct View
{
    juce::String groupName;    // "-" without a group
    juce::String levelCaption; // "Level (dBFS)" or "Level (dB SPL)", translated
    juce::String levelText;
    StateColour levelColour = StateColour::surface;
    juce::String microphoneText;
    /** "OK", "LS Offline" or "Adapter Offline", translated; for an adapter that is plugged in but
        cannot be opened, the sentence that says why (AdapterProblem::text). */
    juce::String statusText;
    StateColour statusColour = StateColour::surface;
    bool mute = false, dim = false, bypass = false;
    bool calibrationOn = false;
    bool preset1On = false, preset2On = false;
};

static constexpr int microphoneLevelOffsetDb = 114;  // dBFS of the adapter's input to dB SPL
static constexpr float noReferenceBelowDb = -120.0f; // a calibrated reference at or below this is none

/** The state the panel reads, from the controller's snapshot. */
Inputs read (const ControllerSnapshot& snapshot);

View describe (const Inputs& inputs);

/** The level a preset button asks for: the preset (1 or 2); the controller keeps it within the
    level limit. */
float presetLevel (const Inputs& inputs, int which);
} // namespace ToastPanelModel
