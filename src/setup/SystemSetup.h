#pragma once

#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "setup/DeviceStates.h"
#include "setup/DeviceStoring.h"
#include "setup/KnobReader.h"
#include "setup/PhasePair.h"
#include "setup/SetupGroups.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class Clock;
class KNetAdapterNode;
class kvnKNetEngine;

/** The open loudspeaker system: every known device, the groups (presets) with the number of the
    active one, and the setup-wide settings that the setup file's header carries.

    The controller owns exactly one at a time and replaces it whole when a setup is read or a new
    one is made. The device and group lists are changed by the setup's owner alone (the controller thread); this class
    takes no lock itself. Devices are never removed while the setup lives: a device that leaves the
    network stays, offline. Each group holds one model per device, found by its serial text (the
    list's order may change: sortDevicesByPosition).

    Group numbers are 1-based: group n is entry n - 1; 0 stands for "no group" (only while the list
    is empty). */
class SystemSetup
{
    static constexpr float lowestLevelLimitDb = -60.0f; // the lowest "Volume_Max_Limit"
    static constexpr int automaticInputMode = 3;        // stand-alone input mode "Automatic"

public:
    static constexpr float otherPresetLevelDb = -50.0f; // getPresetLevel of anything but 1 and 2

    /** The settings stored in the setup file's header (key in the comment), with their defaults. */
    struct Settings
    {
        double roomWidth = 3.0;                   // "RoomWidth", m
        double roomLength = 4.0;                  // "RoomLenght" (spelt so in the file), m
        double roomHeight = 2.5;                  // "RoomHeight", m
        juce::String theme{"DARK"};               // "ORVTheme"
        int ledOff = 0;                           // "LEDOFF": 1 when the devices' LEDs are off
        juce::String magic;                       // "Magic" as read (written: always "ORV4_v2")
        juce::String orvVersion;                  // "ORV_Version"
        juce::String adapterSoftwareVersion{"-"}; // "Adapter_SW_Version"
        juce::String created;                     // "Created"
        juce::String modified;                    // "Modified"
        juce::String setupName;                   // "Setup_Name"
        int micReferenceLevel = 70;               // "MicReferenceLevel"
        float volume = -90.0f;                    // "Volume": the stored requested master level, dB
        float volumeMaxLimit = 0.0f;              // "Volume_Max_Limit", -60 to 0 dB (0: no limit)
        bool powerMateEnabled = false;            // "PowerMateKnopEnabled" (spelt so in the file)
        bool levelPanelEnabled = false;           // "LevelPanelEnabled"
        bool automaticPowerUp = true;             // "AutomaticPowerUp"
        bool automaticShutDown = false;           // "AutomaticShutDown"
        int showInfoType = 0;                     // "ShowInfoType"
        float startupLevel = 0.0f;                // "StartupLevel", dB, stored into the devices
        float systemSensitivity = 0.0f;           // "SystemSensitivity", dB
        int zdtDelay = 0;                         // "ZDTDelay": power-saving delay
        int zdtSensitivity = 0;                   // "ZDTSensitivity": power-saving sensitivity
        int ledDisable = 100;                     // "LEDDisable"
        int inputMode = automaticInputMode;       // "InputMode": 1 analog, 2 digital, 3 automatic (4 kept)
        int gridSize = 7;                         // "GridSize"
        int activeGroup = 0;                      // "Active_Group", 1-based; 0 only without groups
        juce::String layoutSize;                  // the layout's size name (not in the file)
    };

    SystemSetup();
    ~SystemSetup();

    /** Stops and deletes the PowerMate reader, forgets the engine, destroys every group and every
        device (each list last first) and releases the texts. */
    void clear();

    SystemSetup (const SystemSetup&) = delete;
    SystemSetup& operator= (const SystemSetup&) = delete;

    /** Every stored header setting, for the setup-file reader and writer. */
    Settings& getSettings() { return settings; }
    const Settings& getSettings() const { return settings; }

    //==============================================================================
    // Lists

    int getNumDevices() const { return static_cast<int> (devices.size()); }

    /** The device at this list position; nullptr outside the list. */
    KNetDevice* getDevice (int index) const;

    /** Every device in list order (the records stay the setup's). */
    std::vector<KNetDevice*> getDevices() const;

    /** The device a page names by its serial text (KNetDevice::getDisplayModelName); nullptr when
        the list holds none. */
    KNetDevice* getDeviceNamed (const juce::String& serialText) const;

    /** Appends a device; the setup owns it from then on. Returns it. */
    KNetDevice* addDevice (std::unique_ptr<KNetDevice> device);

    /** "Groups": the number of groups, always the length of the group list. */
    int getGroupCount() const { return setupGroups.getCount(); }

    //==============================================================================
    // Setup-wide accessors (no side effect unless said)

    void setVersion (const juce::String& version) { settings.orvVersion = version; }

    /** The engine is the controller's; the setup does not own it. */
    void setEngineOnly (kvnKNetEngine* engineToUse) { engine = engineToUse; }

    /** The engine, also given to the adapter node when the setup knows it. */
    void setEngine (kvnKNetEngine* engineToUse);

    /** The adapter node (the controller's), through which muteAll() reaches the adapter. */
    void setAdapterNode (KNetAdapterNode* node) { adapterNode = node; }
    KNetAdapterNode* getAdapterNode() const { return adapterNode; }

    /** A setup's batch of requests worked out from its records, sent when called. */
    using Exchange = std::function<void()>;
    // (made by the "...Later" forms below)

    /** What the setup's walks over the devices (the network's sync, a group's binding) ask between
        two devices: true ends the walk there. By default the calling thread's exit; the controller
        gives its step's stop, which also hears the worker that handed the step over. */
    void setStopAsked (std::function<bool()> asked) { stopHook = std::move (asked); }

    /** What makes the PowerMate reader (the program's); without it the knob is never read. */
    void setKnobFactory (KnobReader::Factory factory) { makeKnob = std::move (factory); }

    //==============================================================================
    // PowerMate knob

    /** Creates and starts the reader when there is none. */
    void createPowerMate();

    /** Stops and deletes the reader, if any. */
    void deletePowerMate();

    /** "PowerMateKnopEnabled" = on; creates or deletes the reader. */
    void setPowerMateEnabled (bool on);

    /** The reader; nullptr while the knob is not enabled. */
    KnobReader* getPowerMate() const { return powerMate.get(); }

    //==============================================================================
    // The groups (SetupGroups.cpp). They change the group list, which only the setup's owner
    // does; none of them touches a data folder.

    SetupGroups& groups() { return setupGroups; }
    const SetupGroups& groups() const { return setupGroups; }

    /** The same as the groups' operations of these names. */
    void addGroup() { setupGroups.addGroup(); }
    void duplicateGroup() { setupGroups.duplicateGroup(); }
    void nameNewGroup() { setupGroups.nameNewGroup(); }
    void removeActiveGroup() { setupGroups.removeActiveGroup(); }
    int resetNewNameIfTaken (juce::String& name) const { return setupGroups.resetNewNameIfTaken (name); }

    /** Makes group n active: the group gets the engine, every device without a model of its
        serial text in the group gets one (out of the group, test signal off), every device points
        at its model with its address, in-group devices get a refresh broadcast, first-generation
        and TK subwoofers outside the group pass their input through, test signals go off, group
        states and input selections are sent again; then syncWithNetwork(). Nothing without an
        engine or for a number outside 1..getGroupCount() (logged). */
    void setActiveGroup (int number);

    //==============================================================================
    // Device states: mute, solo and LEDs (DeviceStates.cpp)

    DeviceStates& states() { return deviceStates; }
    const DeviceStates& states() const { return deviceStates; }

    /** The same as the states' operations of these names. */
    void muteAll (bool on) { deviceStates.muteAll (on); }
    void soloDevice (KNetDevice* target, bool on, bool exclusive) { deviceStates.soloDevice (target, on, exclusive); }
    void muteDevice (KNetDevice* target, bool on, bool exclusive) { deviceStates.muteDevice (target, on, exclusive); }
    void clearSoloMute() { deviceStates.clearSoloMute(); }
    void setLedState (int ledOff) { deviceStates.setLedState (ledOff); }
    static void refreshDeviceImages (const std::vector<KNetDevice*>& list) { DeviceStates::refreshDeviceImages (list); }

    //==============================================================================
    // Group routing and bass management (SystemSetupRouting.cpp). Every caller owns the
    // setup (the controller thread, or a turn while none runs).
    // "Subwoofer": class SubwooferGen2, SubwooferGen1 or TKSubwooferGen1; "placed": ring >= 0;
    // "in group": the model's Group_ON.

    /** A placed, in-group subwoofer exists. */
    bool hasSubwoofer() const;
    /** A placed, in-group subwoofer has a crossover above 1 (not full band). */
    bool isBassManagementActive() const;
    /** A placed, in-group subwoofer plays full band (crossover 1). */
    bool hasFullBandSubwoofer() const;
    /** A placed, in-group woofer extension exists. */
    bool hasWooferExtension() const;
    /** Every in-group woofer extension is online and names its own monitor, which is online and
        in the group; false for an empty list. */
    bool areWooferExtensionsPaired() const;
    /** n = the online, in-group subwoofers, placed or not. */
    void countGroupSubwoofers (int& n) const;
    static bool isFirstGenerationSubwoofer (const KNetDevice* device);
    static bool isSubwoofer (const KNetDevice& device);
    bool hasQ210A() const;
    /** A device other than a Q210A whose model takes input 1 from an AES channel above 0. */
    bool hasAesInputDevice() const;
    /** The active group's effective input mode (1 digital, 4 analog); 0 without groups. */
    int getGroupInputType() const;

    /** A click on a device: it joins or leaves the active group as its class and the group's
        input mode allow; a woofer extension takes its monitor's bass extension with it. When bass
        management starts or ends in a group with a global crossover, the crossover becomes 85 Hz
        (and the subwoofer bypass is cleared) or full band. */
    void toggleGroupMembership (KNetDevice* device);
    /** The active group's input mode; membership follows, then routing and bass management. */
    void setGroupInputType (int mode);
    /** Multichannel AES mode of every second-generation subwoofer: 1 or 2 for the first in-group
        digital interface (first or second generation), 0 without one. */
    void updateDigitalRouting();
    /** With bass management, full-band devices take the group's crossover (global) or stay full
        band; without it every device goes full band. */
    void applyBassManagement();
    /** Reorders the list by cell: loudspeakers ring by ring in the room's order, then the
        subwoofers, then the devices that are not placed. */
    void sortDevicesByPosition();

    //==============================================================================
    // Devices and delays

    /** The active group's sensitivity; every model takes it and sends its level again. A
        non-finite value changes nothing. */
    void setGroupSensitivity (float dB);

    /** One less than the smallest delay headroom of the active group's models (interfaces and
        unknown devices left out); 10 when none counts or it is 1 or less. */
    int getMinimumDelayHeadroom() const;

    /** The active group's "Video_Delay" and every model's video delay. */
    void setSystemDelay (int ms);

    /** Device i's model delay (stored); the system delay shrinks to the headroom when needed.
        The third argument has no counterpart in the model and is ignored. The model's result;
        false for an index outside the list or a device without a model. */
    bool setDeviceDelay (int deviceIndex, double ms, int ignored);

    /** False when candidate is online; otherwise whether both have the same model text and, for
        the channels of TK subwoofers, the same output (a channel is named by its subwoofer's
        serial and its output: two outputs exchanged would leave two records of one name). */
    static bool isSameModel (const KNetDevice* candidate, const KNetDevice* other);

    /** Moves a replacement unit into the place of an offline unit of the same model: unique ids
        swapped in the two records and in the models of every group named by their serial texts
        (the other records of the same unit id, a TK subwoofer's and its channels', keep theirs),
        the new record offline with the old one's barcode. False, nothing changed, unless
        isSameModel (oldDevice, newDevice). */
    bool replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice);

    /** A node at this address whose unique id is not in the list: identified (one retry), appended,
        given a model of the active group and its settings; a TK subwoofer brings its eight
        channels. Nothing is added when identification fails twice. */
    void addDiscoveredDevice (int address);

    /** Brings the list in line with the engine's node table: returning devices bound again by
        unique id at their new address, new nodes added, then every LED frame. Nothing without an
        active group. */
    void syncWithNetwork();
    kvnKNetEngine* getEngine() const { return engine; }

    //==============================================================================
    // Storing settings into the devices and factory reset (DeviceStoring.cpp)

    DeviceStoring& storing() { return deviceStoring; }
    const DeviceStoring& storing() const { return deviceStoring; }

    /** The same as the storing's sequences of these names, over the setup's own list. */
    DeviceStoring::StoreResult storeSettingsToDevices (const DeviceStoring::SequenceProgress& progress = {})
    {
        return deviceStoring.storeSettingsToDevices (progress);
    }
    bool factoryResetDevices (const DeviceStoring::SequenceProgress& progress = {})
    {
        return deviceStoring.factoryResetDevices (progress);
    }
    std::optional<int> countStoredSwitchOff (const DeviceStoring::SequenceProgress& progress = {})
    {
        return deviceStoring.countStoredSwitchOff (progress);
    }

    //==============================================================================
    // The phase-alignment pair (PhasePair.cpp)

    PhasePair& phasePair() { return pair; }
    const PhasePair& phasePair() const { return pair; }

    /** The same as the pair's operations of these names. */
    void soloSyncTunePair (const juce::String& subwooferSerial) { pair.soloSyncTunePair (subwooferSerial); }
    bool routeSyncTunePair() { return pair.routeSyncTunePair(); }
    bool playSyncTunePair (int phase) { return pair.playSyncTunePair (phase); }
    bool setSyncTunePhase (int phase) { return pair.setSyncTunePhase (phase); }
    bool isSyncTuneCalibrated() const { return pair.isSyncTuneCalibrated(); }

    static bool isSubwooferClass (const juce::String& className);

    float getVolume() const { return settings.volume; }
    void setVolume (float dB) { settings.volume = dB; }
    float getVolumeMaxLimit() const { return settings.volumeMaxLimit; }

    /** 0 when x is above 0, -60 below -60, else x; a non-finite x changes nothing. */
    void setVolumeMaxLimit (float x);

    bool getAutomaticPowerUp() const { return settings.automaticPowerUp; }
    void setAutomaticPowerUp (bool on) { settings.automaticPowerUp = on; }
    bool getAutomaticShutDown() const { return settings.automaticShutDown; }
    void setAutomaticShutDown (bool on) { settings.automaticShutDown = on; }
    bool isPowerMateEnabled() const { return settings.powerMateEnabled; }
    void getLedOff (int& ledOff) const { ledOff = settings.ledOff; }
    float getStartupLevel() const { return settings.startupLevel; }

    /** A non-finite level changes nothing. */
    void setStartupLevel (float dB);

    float getZdtDelay() const { return static_cast<float> (settings.zdtDelay); }
    void setZdtDelay (float delay);
    float getZdtSensitivity() const { return static_cast<float> (settings.zdtSensitivity); }
    void setZdtSensitivity (float sensitivity);
    int getLedDisable() const { return settings.ledDisable; }
    void setLedDisable (int value) { settings.ledDisable = value; }

    /** "InputMode", or 3 when it is 4 or more (what the store page shows). */
    int getInputMode() const;

    /** "InputMode" = v when v is at most 3; otherwise unchanged. */
    void setInputMode (unsigned int v);

    int getGridSize() const { return settings.gridSize; }
    void setGridSize (int size) { settings.gridSize = size; }
    juce::String getLayoutSize() const { return settings.layoutSize; }
    void setLayoutSize (const juce::String& name) { settings.layoutSize = name; }

    //==============================================================================
    // The active group ("Active_Group")

    int getActiveGroupNumber() const { return settings.activeGroup; }
    void setActiveGroupNumber (int number) { settings.activeGroup = number; }

    /** The active group; nullptr when there is none. */
    SpeakerGroup* getActiveGroup() const { return setupGroups.getGroup (settings.activeGroup); }

    /** Name of group n (1-based), of the active group when n is 0; "" when there is no such group. */
    juce::String getGroupName (int number) const;

    bool getGroupMute() const;
    void setGroupMute (bool on);
    bool getGroupDim() const;
    void setGroupDim (bool on);
    bool getGroupSubwooferBypass() const;
    void setGroupSubwooferBypass (bool on);
    bool getReferenceLevelActive() const;
    void setReferenceLevelActive (bool on);

    /** The active group's "Video_Delay" (ms); 0 without a group. */
    int getSystemDelay() const;

    /** The active group's "Group_Sensitivity"; 0 without a group. */
    float getGroupSensitivity() const;

    /** The active group's preset 1 or 2; -50 dB for anything else and without a group. */
    float getPresetLevel (int which) const;

    /** Sets preset 1 or 2 of the active group; anything else does nothing. */
    void setPresetLevel (int which, float dB);

    void setActiveGroupName (const juce::String& name);

    /** Sets the active group's changed flag; nothing without a group. */
    void markActiveGroupChanged();

    //==============================================================================
    // The setup file (SystemSetupFile.cpp)

    /** Writes the banner, the header and every device and group section. The created stamp (when
        empty) and the modified stamp are set in this setup from the clock's date; the adapter's
        software version is copied when the adapter is given and online. Returns false, writing
        nothing, without a stream; otherwise true when the stream reports no write error. */
    bool writeToStream (juce::OutputStream* stream, const Clock& clock, const KNetAdapterNode* adapter);

    /** Reads a whole setup file into this setup, which must be freshly constructed and given the
        engine (setEngineOnly) that its devices and groups take over. True when the header ended,
        every group announced was read and "Devices", "Groups" and "Active_Group" are at least 1;
        on false the setup holds what was read (the caller discards it). Nothing read without a
        stream. */
    bool readFromStream (juce::InputStream* stream);

    /** Setup files are far below this; a stream that is not read from memory is read up to it. */
    static constexpr int maxStreamBytes = 64 << 20;

    /** What the last readFromStream found damaged, a line each, for the user and the log (also
        logged): a level that did not read and was taken as missing, repeated sections of one
        device read as one device, and header counts that disagree with the sections the file
        holds (the read then fails: what they cost cannot be told). Empty after a clean read. */
    const juce::StringArray& getReadDamage() const { return readDamage; }

    /** False when the last readFromStream found no "Volume" that read as a level: the setup's level
        is then its default, and a level that plays is not raised to it. True for a setup not read. */
    bool hasStoredLevel() const { return storedLevelRead; }

    /** One header line: key, value (a line break in it written as a blank), CR LF. Always true. */
    static bool writeLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value);

    /** The next line split into key and value (SetupText::readLine). False at the end of the stream. */
    static bool readLine (juce::InputStream& stream, juce::String& key, juce::String& value);

    /** Every ',' read as '.', then read as a double and narrowed; non-finite text gives 0. */
    static float parseDecimal (const juce::String& text);

    /** Converts the positions of a setup of the older generation (OldVersionSetup::importOldLayout);
        false, changing nothing, for any other setup. */
    bool importOldLayout();

    static constexpr int discoveryPauseMs = 50; // before a new node is added
    static constexpr int tkChannels = 8;        // the TK subwoofer's monitor outputs

private:
    // Group routing and bass management (SystemSetupRouting.cpp)
    template <typename Predicate> bool anyPlacedInGroup (Predicate predicate) const;
    KNetDevice* findBySerialText (const juce::String& serialText) const;
    void toggleWooferExtension (KNetDevice& extension, bool newIn, bool wasIn);

    /** The group's first model of each serial text: devices are bound through it, never by a
        walk of the members for each device. */
    using ModelsBySerialText = SetupGroups::ModelsBySerialText;
    void bindReturningDevice (KNetDevice& device, int address, const ModelsBySerialText& models);
    void bindToModel (KNetDevice& device, int address, bool placed, const ModelsBySerialText& models);
    /** True while the record being bound is still the device it was (serial and text). */
    bool holdsBinding (const KNetDevice& device, int64_t serial, const juce::String& serialText) const;
    void addTkChannels (const KNetDevice& subwoofer, int address);
    void pause (int ms) const;
    void send (const Exchange& exchange) const;
    bool stopAsked() const;

    // Reading a damaged file (SystemSetupFile.cpp)
    bool sectionsAgreeWithCounts (std::string_view sections, std::string_view devicePart, int deviceCount,
                                  int devicesRead, int groupCount);
    void noteUnreadLevel (const juce::String& key, const juce::String& text, const juce::String& groupName);
    void mergeRepeatedDevices();

    // Binding the devices to the active group (SystemSetupBinding.cpp)
    void addMissingModels (SpeakerGroup& group);
    /** Binds the device to its model of the active group; the test signal is switched off when asked
        (once per address for TK channels, which share one). */
    void bindDeviceToModel (KNetDevice& device, DeviceModel& model, bool switchTestSignalOff);

    Settings settings;
    std::vector<std::unique_ptr<KNetDevice>> devices;
    kvnKNetEngine* engine = nullptr;
    KNetAdapterNode* adapterNode = nullptr;
    KnobReader::Factory makeKnob;
    std::function<bool()> stopHook;
    std::unique_ptr<KnobReader> powerMate;
    juce::StringArray readDamage;
    bool storedLevelRead = true;

    DeviceStates deviceStates{*this};
    DeviceStoring deviceStoring{*this};
    PhasePair pair{*this};
    SetupGroups setupGroups{*this};

    JUCE_LEAK_DETECTOR (SystemSetup)
};
