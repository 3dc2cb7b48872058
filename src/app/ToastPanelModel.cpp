/*
 * Turns a controller snapshot into the panel's texts, colours and button states in two steps: read
 * copies the values needed into a plain Inputs, and describe derives the View from that. Neither
 * step keeps state between calls.
 */
#include "app/ToastPanelModel.h"

#include "control/AdapterProblem.h"
#include "devices/SpeakerGroup.h"

namespace ToastPanelModel
{
namespace
{
juce::String oneDecimal (double value)
{
    return juce::String::formatted ("%.1f", value);
}
} // namespace

Inputs read (const ControllerSnapshot& snapshot)
{
    Inputs in;
    in.level = snapshot.audio.level;
    in.mute = snapshot.audio.mute;
    in.dim = snapshot.audio.dim;
    in.bypass = snapshot.audio.bassBypass;
    in.calibrationBypass = snapshot.audio.calibrationBypass;
    in.levelLimit = snapshot.levelLimit;

    // Without an active group the defaults stay in place, among them presets of -40 and -50 that a
    // real level could equal; describe therefore tests hasGroup before using group values.
    if (const auto* group = snapshot.activeGroup())
    {
        in.hasGroup = true;
        in.groupName = group->name;
        in.preset1 = group->preset1;
        in.preset2 = group->preset2;
        in.referenceActive = group->referenceActive;
        in.referenceTarget = group->loudnessTarget;
        in.referenceCalibrated = group->loudnessCalibrated;
        in.calibrationText = group->calibrationStatus; // "Group_Calibrated"
        in.groupDeviceOffline = snapshot.groupDeviceOffline;
    }

    in.hasAdapter = snapshot.adapter.present;
    in.adapterOnline = snapshot.adapter.online;
    in.adapterOpenProblem = snapshot.adapter.openProblem;
    in.microphonePresent = snapshot.microphone.present;
    in.microphoneLevelDb = snapshot.microphone.levelDb;
    in.microphoneOffset1 = snapshot.microphone.offset1;
    in.microphoneOffset2 = snapshot.microphone.offset2;
    return in;
}

View describe (const Inputs& in)
{
    View view;

    // The sound pressure is the distance from the calibrated level added to the target: level -30,
    // calibrated -20 and target 85 give 75.0. A calibrated value of exactly -120 still shows dBFS.
    if (in.hasGroup && in.referenceActive && in.referenceCalibrated > noReferenceBelowDb)
    {
        view.levelCaption = TRANS ("Level (dB SPL)");
        view.levelText = oneDecimal ((double)in.level - in.referenceCalibrated + in.referenceTarget);
    }
    else
    {
        view.levelCaption = TRANS ("Level (dBFS)");
        view.levelText = oneDecimal (in.level);
    }

    // Mute wins over dim when both are on.
    view.levelColour = in.mute ? StateColour::alert : in.dim ? StateColour::caution : StateColour::surface;
    view.groupName = in.hasGroup ? in.groupName : juce::String ("-");

    // Each offset loses its fraction before the sum: level -40 with offsets 1.9 and -0.5 gives -40
    // + 1 + 0 + 114, shown as "75.0".
    if (in.hasAdapter && in.microphonePresent)
        view.microphoneText = oneDecimal (in.microphoneLevelDb + static_cast<int> (in.microphoneOffset1) +
                                          static_cast<int> (in.microphoneOffset2) + microphoneLevelOffsetDb);
    else
        view.microphoneText = "-";

    // The adapter is judged first, so its trouble hides an offline speaker; the last branch keeps
    // the default surface colour.
    if (!in.adapterOnline)
    {
        // Plugged in but not to be opened: the window's own sentence, with the system's reason.
        view.statusText = in.adapterOpenProblem.isNotEmpty() ? AdapterProblem::text (in.adapterOpenProblem)
                                                             : TRANS ("Adapter Offline");
        view.statusColour = StateColour::alert;
    }
    else if (in.groupDeviceOffline)
    {
        view.statusText = TRANS ("LS Offline");
        view.statusColour = StateColour::alert;
    }
    else
    {
        view.statusText = TRANS ("OK");
    }

    view.mute = in.mute;
    view.dim = in.dim;
    view.bypass = in.bypass;
    // Any text other than the uncalibrated one counts as calibrated, whatever its case.
    view.calibrationOn =
        in.hasGroup && !in.calibrationText.equalsIgnoreCase (SpeakerGroup::notCalibratedText) && !in.calibrationBypass;
    // The comparison is exact, so a level slightly off the preset lights nothing, and two equal
    // presets light both buttons.
    view.preset1On = in.hasGroup && in.level == in.preset1;
    view.preset2On = in.hasGroup && in.level == in.preset2;
    return view;
}

// Any number other than 1 gives the second preset; the level limit is not applied here.
float presetLevel (const Inputs& in, int which)
{
    return which == 1 ? in.preset1 : in.preset2;
}
} // namespace ToastPanelModel
