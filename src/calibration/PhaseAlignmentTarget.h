#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What a phase alignment run needs of the controller: the device list as it starts, the display
    states, the master level, the pair operations of the open setup and the adapter's microphone.
    Devices are named by their serial text. Called from the run's worker thread. */
class PhaseAlignmentTarget
{
public:
    struct Device
    {
        juce::String serial;    ///< the serial text that names it in every command
        juce::String className; ///< the device model class ("SubwooferGen2" ...)
        bool inGroup = false;   ///< its model plays in the active group
        bool online = false;
        juce::String pairedWith; ///< the serial text of the monitor its model is paired with
        int timesOffline = 0;    ///< how often it went offline (KNetDevice::getTimesOffline)
    };

    /** The adapter's microphone as the controller last heard it. */
    struct Microphone
    {
        bool present = false;
        int levelDb = 0;             ///< whole dB below full scale
        bool heardSinceTrial = true; ///< the adapter gave the level after the last playPair
    };

    virtual ~PhaseAlignmentTarget() = default;

    /** The setup's devices in list order, copied by the setup's owner. */
    virtual std::vector<Device> copyDevices() = 0;

    virtual void setLayoutState (const juce::String& serial, const juce::String& state) = 0;
    virtual void applyVolume (float levelDb) = 0;

    /** Every device of the group gets its stored settings again. */
    virtual void resendAllDeviceSettings() = 0;

    /** The setup's pair operations: the pair of the subwoofer of this serial text and its
        partner monitor; phases in degrees. */
    virtual void soloPair (const juce::String& subwooferSerial) = 0;
    virtual bool routePair() = 0;
    virtual bool playPair (int phase) = 0;
    virtual bool storePhase (int phase) = 0;
    virtual void clearPair() = 0;

    /** Every group member shown "normal" again. */
    virtual void clearSoloMute() = 0;

    virtual Microphone readMicrophone() = 0;
};
