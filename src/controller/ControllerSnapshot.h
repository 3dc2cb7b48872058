#pragma once

#include "devices/ModelTraits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class AdapterFirmware;
class KNetAdapterNode;
class KNetDevice;
class SpeakerGroup;
class SystemSetup;

/** What the pages show of the system, as one value taken at one moment: the system audio state
    and the level limit, the groups with the active one's presets, reference, calibration and
    summary values, every device's display state named by its serial text, the adapter and the
    measurement microphone.

    The setup's owner makes it (MainController::makeSnapshot, which runs
    makeControllerSnapshot): its thread after every command and cycle, handed to the message
    thread whole (SnapshotHandover); SnapshotPublisher keeps the latest one for the pages, and
    makes it itself while no controller thread runs. Pages read it and keep nothing else of the setup: no device
    pointer, no lock. A device is named by its serial text (KNetDevice::getDisplayModelName: the
    decimal serial, "_TK_" and the output for a TK channel), which the controller's commands take. */
struct ControllerSnapshot
{
    static constexpr float offLevelDb = -130.0f;
    static constexpr float noReferenceAtOrBelowDb = -120.0f;
    static constexpr int noFirmwareUpdate = -1;
    static constexpr int firmwareUpToDate = 0;
    static constexpr int firmwareUpdateAvailable = 1;

    /** The system audio state: the requested level and the five flags. */
    struct Audio
    {
        float level = offLevelDb;
        bool mute = false, dim = false, bassBypass = false, calibrationBypass = false, standby = false;
    };

    /** One device as its cell draws it and the pages name it. */
    struct Device
    {
        juce::String serial; ///< the serial text that names the device in every command
        int64_t serialNumber = 0;
        juce::String uniqueIdText; ///< its network unique id in decimal, the name of its recordings
        int ring = -1, index = -1, layer = 0;
        juce::String name, barcode, modelName, className, versionText, pictureKey, layoutState;
        ModelTraits::Kind kind = ModelTraits::Kind::other;
        bool hasModel = false;
        bool inGroup = false; ///< its model of the active group plays in it
        bool online = false;
        int timesOffline = 0; ///< how often it went offline (a drop-out between two snapshots too)
        int statusWord = 1;   ///< the operating state it reports (2: not working)
        bool clipped = false, protection = false;
        int ioLevelDb = -999;    ///< the highest level it reports; -999 when it reports none
        int inputLevelDb = -999; ///< its input level; -999 when it reports none
        int temperature = -999;  ///< degrees Celsius; -999 when it reports none
        int firmwareStatus = noFirmwareUpdate;
        bool hasStoredSwitch = false, storedSwitchOn = false;
        juce::String pairedWith; ///< the serial text of the monitor its model is paired with
        int calibrationStatus = -1;

        bool isUpdateAvailable() const { return firmwareStatus == firmwareUpdateAvailable; }

        /** Same device on the same cell, in or out of the group alike: a grid placed by one list
            shows the other the same way. */
        bool isPlacedLike (const Device& other) const
        {
            return serial == other.serial && ring == other.ring && index == other.index && inGroup == other.inGroup;
        }
    };

    /** One group preset: its name, its calibration and summary values, its levels and states. */
    struct Group
    {
        int number = 0; ///< 1-based
        juce::String name;
        juce::String calibratedBy;                         ///< the first calibration text
        juce::String calibrationStatus{"Not calibrated!"}; ///< the second ("Not calibrated!" or "Calibrated <date>")
        std::vector<int> inGroupCalibrationKinds;          ///< of its members in the group, in member order
        int effectiveInputMode = 4;                        ///< 4 analog, anything else digital
        bool globalBassManagement = true;
        int crossoverHz = 85; ///< 1: full band
        int tonalPreset = 0;
        int systemDelayMs = 0;
        float sensitivityDb = 0.0f;
        int groupDelayCompensation = 2; ///< 2: extended phase linearity on
        float preset1 = -40.0f, preset2 = -50.0f;
        bool referenceActive = false; ///< "ReferenceLevelActive": levels shown in dB SPL
        int loudnessSignal = 0, loudnessTarget = 73;
        float loudnessCalibrated = noReferenceAtOrBelowDb;
        bool mute = false, dim = false, subwooferBypass = false;

        // What the calibration pages start from.
        juce::String description{"-"}; ///< as stored: "-" for none (SpeakerGroup::editableDescription)
        juce::String microphoneSerial{"0"};
        bool roomFitCloud = true; ///< the room calibration's optimiser runs in the cloud
        int symmetricalEq = 1;    ///< 1: a left/right pair shares its calibration filters
        int bassExtensionMode = 0, bassExtensionMinHz = 150, bassExtensionMaxHz = 250;

        bool isCalibrated() const { return !calibrationStatus.equalsIgnoreCase ("Not calibrated!"); }
        bool hasReference() const { return loudnessCalibrated > noReferenceAtOrBelowDb; }
    };

    struct Adapter
    {
        bool present = false; ///< the controller has an adapter node
        bool online = false;
        juce::String name{"ORV Adapter"}; ///< the node's own name
        juce::String nameText, versionText, softwareVersionText, microphoneSerial;
        juce::String lastCommand{"-"}; ///< the last command of its remote control
        int firmwareStatus = noFirmwareUpdate;
        bool firmwareBusy = false;
        bool potentiometerConnected = false; ///< its wired potentiometer sets the level
        float potentiometerLevelDb = 0.0f;
        /// Why the listed adapter cannot be opened, in the system's words ("Permission denied");
        /// empty while it is open or none is listed.
        juce::String openProblem;
    };

    struct Microphone
    {
        bool present = false; ///< the adapter reports the measurement microphone connected
        int levelDb = 0, peakDb = 0;
        double offset1 = 0.0, offset2 = 0.0; ///< the correction file's offsets
    };

    uint64_t sequence = 0; ///< counts the controller's snapshots (0: made outside a publisher and a hand-over)

    Audio audio;
    bool hasSetup = false;
    juce::String setupFileName;
    juce::String setupName;     ///< "Setup_Name"
    float storedLevel = -90.0f; ///< the setup's "Volume"
    float levelLimit = 0.0f;    ///< "Volume_Max_Limit": 0 no limit, else -60 to 0 dB
    int gridSize = 7;
    juce::String layoutName;
    bool allMuted = false;

    /** What the store settings dialog stores into the devices (the setup's header values). */
    struct StoredValues
    {
        float startupLevel = 0.0f;
        int zdtDelay = 0, zdtSensitivity = 0, ledDisable = 100, inputMode = 3;
    };

    StoredValues storedValues;

    /** The setup's system controls that the Setup menu ticks and toggles. */
    struct Controls
    {
        bool automaticPowerUp = true; ///< the devices wake with the signal
        bool automaticShutDown = false;
        bool knobEnabled = false; ///< the USB knob sets the level
        int ledOff = 0;           ///< 1: the devices' LEDs are off
    };

    Controls controls;
    double roomWidth = 3.0, roomLength = 4.0, roomHeight = 2.5; ///< metres

    bool hasWooferExtension = false;     ///< a placed, in-group woofer extension
    bool wooferExtensionsPaired = false; ///< each in-group extension is paired with its own monitor

    std::vector<Group> groups;
    int activeGroupNumber = 0; ///< 0 without groups

    /** What the group settings page's rules read of the setup beside the active group's values. */
    struct GroupRules
    {
        int delayMaximumMs = 10;        ///< the delay headroom of the active group's members
        bool inputSelectable = false;   ///< a Q210A, or a device whose model takes input 1 from an AES channel
        bool hasSubwoofer = false;      ///< a placed, in-group subwoofer
        bool fullBandSubwoofer = false; ///< a placed, in-group subwoofer plays full band
    };

    GroupRules groupRules;

    bool bassManagementActive = false; ///< a placed, in-group subwoofer has a crossover above full band
    bool calibrationModified = false;  ///< an in-group model's calibration was changed by hand
    bool groupDeviceOffline = false;   ///< a device whose model plays in the active group is offline
    bool syncTuneCalibrated = false;   ///< every in-group subwoofer has its online partner monitor

    std::vector<Device> devices; ///< in the setup's list order
    Adapter adapter;
    Microphone microphone;

    /** The active group, or nullptr without one. */
    const Group* activeGroup() const { return findGroup (activeGroupNumber); }

    /** Group n (1-based), or nullptr. */
    const Group* findGroup (int number) const;

    /** The device of this serial text, or nullptr. */
    const Device* findDevice (const juce::String& serial) const;

    /** The active group's preset level 1 or 2; otherPresetLevelDb for any other or without a
        group (as the setup answers). */
    float presetLevel (int which) const;

    static constexpr float otherPresetLevelDb = -50.0f;
};

/** What the controller hands the snapshot besides its setup. */
struct SnapshotSources
{
    ControllerSnapshot::Audio audio;
    KNetAdapterNode* adapter = nullptr;         ///< nullptr: no adapter node
    AdapterFirmware* adapterFirmware = nullptr; ///< the adapter's update, with the adapter
    juce::String setupFileName;
    juce::String adapterOpenProblem; ///< why the listed adapter cannot be opened (the link's reason)
};

/** The snapshot of a setup (nullptr: none open). The caller owns the setup for the whole call
    (ControllerOwner): the lists are walked and every device and group is read. */
ControllerSnapshot makeControllerSnapshot (const SystemSetup* setup, const SnapshotSources& sources);

/** One device's display state; in the group means its current model plays in the group. */
ControllerSnapshot::Device describeDevice (KNetDevice& device);

/** The display states of a list (null entries left out). */
std::vector<ControllerSnapshot::Device> describeDevices (const std::vector<KNetDevice*>& devices);

/** One group's values. */
ControllerSnapshot::Group describeGroup (SpeakerGroup& group, int number);

/** The adapter node's state and its microphone's. */
ControllerSnapshot::Adapter describeAdapter (KNetAdapterNode& adapter, AdapterFirmware& firmware);
ControllerSnapshot::Microphone describeMicrophone (const KNetAdapterNode& adapter);
