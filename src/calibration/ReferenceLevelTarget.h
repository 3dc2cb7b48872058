#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the reference level run and the standard loudness page need of the controller. Devices
    are named by their serial text and looked up when acted on. The run calls it from its worker
    thread, the page and the run's completion from the message thread; each call has the setup's
    owner read or change the setup where it needs it. */
class ReferenceLevelTarget
{
public:
    /** A device of the setup as the run sees it when it chooses the monitor. */
    struct Device
    {
        juce::String serial, className, layoutState;
        bool inGroup = false; ///< its model plays in the active group
        bool online = false;
    };

    /** The active group's standard-loudness values. */
    struct Loudness
    {
        int signalLufs = 0;           ///< the programme loudness the noise stands for
        int targetSplDb = 0;          ///< the level the noise is to reach at the microphone
        float calibratedDb = -120.0f; ///< the monitoring level found; -120 and below: not calibrated
    };

    virtual ~ReferenceLevelTarget() = default;

    virtual Loudness readLoudness() = 0;
    virtual void storeLoudness (const Loudness& loudness) = 0;

    /** One supervision step: among others the adapter's microphone level is read again. */
    virtual void supervise() = 0;

    /** The setup's devices in list order. */
    virtual std::vector<Device> copyDevices() = 0;

    /** The device "soloed", the other group members that are "normal" "muted", the devices outside
        the group "group_off"; the views hear of it at the next supervision step. */
    virtual void showSoloed (const juce::String& serial) = 0;

    virtual void applyVolume (float levelDb) = 0;

    /** The device's reference noise on or off. */
    virtual void setReferenceNoise (const juce::String& serial, bool on) = 0;

    /** The microphone's level in dB SPL: its level below full scale, its two correction offsets
        each in whole dB, plus 114. */
    virtual int readMicrophoneSpl() = 0;

    /** What the completion changes: preset level 1 of the active group, its reference level
        state, and every member "normal" again. */
    virtual void setPresetLevel1 (float levelDb) = 0;
    virtual void setReferenceLevelActive (bool on) = 0;
    virtual void clearSoloMute() = 0;
};
