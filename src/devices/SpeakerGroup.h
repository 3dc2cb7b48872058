#pragma once

#include "devices/DeviceModel.h"
#include "devices/FilterSection.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class KNetDevice;
class KNetTransaction;
class kvnKNetEngine;

/** One group (a group preset) of the setup: one DeviceModel per device of the setup (its members,
    each with the device's settings for this group and a group-on flag that says whether the device
    plays in it) and the group-wide settings: preset levels, mute, dim, subwoofer bypass, the
    bass-management crossover, system delay, sensitivity, loudness calibration, the tonal-balance
    shelves and preset, the bass-extension range, group-delay compensation, input mode, the
    calibration texts and the measurement microphone's serial.

    The group owns its members (deleted last first) and its transaction; the engine is the
    owner's and is handed to every model the group makes. Members keep the order in which they
    were added, which is the order of the setup file. The group takes no lock: the owner's rules
    apply, and every request goes through the engine.

    Its section of the setup file (writeSetupSection / readSetupSection) holds the group's own
    lines and then one model section per member.
*/
class SpeakerGroup
{
public:
    static constexpr float defaultVolumePreset1Db = -40.0f;
    static constexpr float defaultVolumePreset2Db = -50.0f;
    static constexpr float otherVolumePresetDb = -50.0f; // getVolumePreset of an index other than 1 and 2
    static constexpr int defaultCrossoverHz = 85;
    static constexpr int fullBandCrossoverHz = 1;
    static constexpr int analogInputMode = 4;
    static constexpr int digitalInputMode = 1;
    static constexpr int defaultGroupDelayCompensation = 2;

    /** The key of the line that ends the group's section of a setup file. */
    static constexpr const char* sectionEndKey = "Group_End";
    static constexpr int olderFileGroupDelayCompensation = 1; // a section without its line
    static constexpr int minBassExtensionSpacingHz = 50;
    static constexpr int manualProfilePreset = 5;
    static constexpr int presetControlledProfile = 6; // resolveProfilePreset's answer for a negative strength
    static constexpr int noDelayHeadroomMs = 10;      // getMinDelayHeadroom without a usable member

    static const juce::String notCalibratedText; // "Not calibrated!"

    /** The defaults of every field; no members, no engine. */
    SpeakerGroup();

    /** A duplicate (copyCalibration true) or a new group made from this one (false): see the
        source for what each copies. Members are copied by their own classes' copy constructors,
        chosen by class name. The engine is not copied. */
    SpeakerGroup (const SpeakerGroup& source, bool copyCalibration);

    /** Deletes the members, last first. */
    ~SpeakerGroup();

    SpeakerGroup (const SpeakerGroup&) = delete;
    SpeakerGroup& operator= (const SpeakerGroup&) = delete;

    /** Models made afterwards get this engine. */
    void setEngine (kvnKNetEngine* engineToUse) { engine = engineToUse; }
    kvnKNetEngine* getEngine() const { return engine; }

    /** The model factory: appends a model of the class the device's model number names (with the
        class's first digital channels and group-on flag), with the engine, the device's unique id
        as serial, delay 0, level 0 and the group's group-delay compensation; a TK channel's model
        also gets the record's output. The model has no address (it only stores until the owner
        gives it one). Always true. */
    bool addModelForDevice (const KNetDevice& device);

    int getNumMembers() const { return static_cast<int> (members.size()); }

    /** The member at this position; nullptr outside the list. */
    DeviceModel* getMember (int index) const;

    //==============================================================================
    // Accessors: they store or return a field and send nothing.

    juce::String getName() const { return settings.name; }

    /** Stores the name without white space before and after it. */
    void setName (const juce::String& name);

    juce::String getDescription() const { return settings.description; }
    void setDescription (const juce::String& description) { settings.description = description; }

    /** What a group without a description keeps, and its setup section writes. */
    static constexpr const char* noDescription = "-";

    /** The text a description editor starts with: the stored description, empty for none. */
    static juce::String editableDescription (const juce::String& stored);

    /** What a description editor's text is kept as: the text, noDescription when it is blank. */
    static juce::String storedDescription (const juce::String& edited);
    void getCalibrationTexts (juce::String& text, juce::String& status) const;
    void setCalibrationTexts (const juce::String& text, const juce::String& status);
    juce::String getMicrophoneSerial() const { return settings.microphoneSerial; }
    void setMicrophoneSerial (const juce::String& serial) { settings.microphoneSerial = serial; }

    /** Preset 1 or 2; -50 dB for any other index. */
    float getVolumePreset (int index) const;

    /** Stores preset 1 or 2; any other index changes nothing. */
    void setVolumePreset (int index, float dB);

    bool isMute() const { return settings.mute; }
    void setMute (bool on) { settings.mute = on; }
    bool isDim() const { return settings.dim; }
    void setDim (bool on) { settings.dim = on; }
    bool isSubwooferBypass() const { return settings.subwooferBypass; }
    void setSubwooferBypass (bool on) { settings.subwooferBypass = on; }
    void getCrossoverMode (int& hz, bool& global) const;
    int getInputMode() const { return settings.inputMode; }
    void setInputMode (int mode) { settings.inputMode = mode; }
    bool isRoomFitCloud() const { return settings.roomFitCloud; }
    void setRoomFitCloud (bool on) { settings.roomFitCloud = on; }
    bool isReferenceLevelActive() const { return settings.referenceLevelActive; }
    void setReferenceLevelActive (bool on) { settings.referenceLevelActive = on; }
    void getLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel) const;
    void setLoudness (int signalLevel, int targetLevel, float calibratedLevel);
    int getSymmetricalEQ() const { return settings.symmetricalEQ; }
    void setSymmetricalEQ (int value) { settings.symmetricalEQ = value; }
    float getSensitivity() const { return settings.sensitivity; }
    int getVideoDelay() const { return settings.videoDelay; }
    void getGroupDelayCompensation (int& mode) const { mode = settings.groupDelayCompensation; }
    void getBassExtensionRange (int& mode, int& minHz, int& maxHz) const;

    /** The room profile's mid-range and strength: kept, copied and written (a negative strength
        marks the shelves as preset-controlled, see resolveProfilePreset). */
    void getRoomProfile (int& midRange, int& strength) const;
    void setRoomProfile (int midRange, int strength);

    /** The stored tonal-balance preset number. */
    int getProfilePreset() const { return settings.roomProfile; }

    /** Stores a preset number without touching the shelves (the tonal-balance dialog's cancel). */
    void setProfilePreset (int preset) { settings.roomProfile = preset; }

    /** The preset number; a preset 0 with a negative room profile strength becomes 6 (stored). */
    int resolveProfilePreset();

    /** Copies of the two group shelves. */
    void getShelves (FilterSection& low, FilterSection& high) const;

    //==============================================================================
    // Operations that reach the members. "In the group" is a member whose group-on flag is set;
    // the members' results are not reported.

    /** Stores it; every member takes it as its group sensitivity and sends its level again. */
    void setSensitivity (float dB);

    /** Stores it; every member's video delay. */
    void setVideoDelay (int ms);

    /** Stores it; every member's group-delay compensation. */
    void setGroupDelayCompensation (int mode);

    /** Stores the global flag; when global, also the crossover, which every member that reports
        a crossover (above 0) then gets. */
    void setCrossoverMode (int hz, bool global);

    /** Stores the bass-extension range, keeping maximum and minimum at least 50 Hz apart. */
    void setBassExtensionRange (int mode, int minHz, int maxHz);

    /** Copies both shelves into the group, then sends their frequency and gain as every member's
        low shelf and high shelf (index 0); each member keeps its own shelf shape and limits. */
    void applyShelves (const FilterSection& low, const FilterSection& high);

    /** Stores the preset, sets the shelves of presets 0 to 4 and applies the shelves (presets 5
        and above keep the shelves as they are and still send them). */
    void applyProfilePreset (int preset);

    /** backupSettings() on every member in the group. */
    void backupMembers();

    /** Copies both shelves into the group, then restores and resends every member in the group. */
    void setShelvesAndRestoreMembers (const FilterSection& low, const FilterSection& high);

    /** Copies of both shelves with their coefficients worked out: the low shelf, then the high. */
    std::vector<FilterSection> getShelfFilters() const;

    /** The input mode, or 1 (digital) for an analog group in which a member listens to a digital
        channel (input-select bit 1 or 2). */
    int getEffectiveInputMode();

    /** One less than the smallest delay headroom of the members (digital interfaces and unknown
        devices left out); 10 when there is none or it is 1 or less. */
    int getMinDelayHeadroom();

    /** One adapter request that carries a signal-state frame for the subwoofer and one for the
        monitor, so that both start together (phase alignment): a sine tone at the crossover on
        the subwoofer's and the monitor's low driver. A part the class of its device has none for
        is sent empty, so the other device still starts (nothing is sent when both are). The reply
        is not examined. */
    void sendPairSignalRouting (int subAddress, int monitorAddress, const KNetDevice& sub, const KNetDevice& monitor,
                                int ignored, int crossoverHz);

    /** The second-generation sine-tone signal state at the address (0xFF: every device) with the
        two extra flags; sent through the group's transaction, the reply is not examined. */
    void sendSignalState (int address, int ignored, int frequencyHz, bool first, bool second);

    //==============================================================================
    // The group's section of the setup file.

    /** The group's lines, one model section per member, "Group_End:" and a line holding one
        blank. False when the stream did not take it all. */
    bool writeSetupSection (juce::OutputStream& stream);

    /** Reads one group section from the stream's position. True when its "Group_End" line was
        reached: the group then holds what the section says (keys it does not have keep their
        values; the members are those of the section when it has a node list). False when the
        stream ended first or failed: the group is left exactly as it was (the section is read
        into a fresh copy, which replaces this group's contents only on success). */
    bool readSetupSection (juce::InputStream& stream);

    /** Changed: something of the group was edited since it was made or read (the pages mark it,
        SystemSetup::markActiveGroupChanged). Loaded: the group was read from a setup file. Both
        are the group's own and are not copied with its settings. */
    bool isChanged() const { return changed; }
    void setChanged (bool on) { changed = on; }
    bool isLoaded() const { return loaded; }
    void setLoaded (bool on) { loaded = on; }

    /** A new group read from the stream with this engine (loaded); nullptr when readSetupSection()
        fails. */
    static std::unique_ptr<SpeakerGroup> readFrom (juce::InputStream& stream, kvnKNetEngine* engine);

    /** The setup file's line rules (SetupText). */
    /** The levels of the section last read that did not read as levels (key and text): each was
        taken as missing and keeps its default. */
    using UnreadLevels = std::vector<std::pair<juce::String, juce::String>>;
    const UnreadLevels& getUnreadLevels() const { return unreadLevels; }

    static bool writeSetupLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value);
    static bool readSetupLine (juce::InputStream& stream, juce::String& key, juce::String& value);
    static float parseDecimal (const juce::String& text);

private:
    using Members = std::vector<std::unique_ptr<DeviceModel>>;

    bool changed = false;
    bool loaded = false;

    /** The group's own values, in the order of their declaration (copied as a whole when a
        section is read into a fresh copy). */
    struct Settings
    {
        Settings();

        FilterSection lowShelf;
        FilterSection highShelf;
        float volumePreset1 = defaultVolumePreset1Db;
        float volumePreset2 = defaultVolumePreset2Db;
        bool mute = false;
        bool dim = false;
        bool subwooferBypass = false;
        bool crossoverGlobal = true;
        int videoDelay = 0;
        float sensitivity = 0.0f;
        int roomProfileMidRange = 0;
        int roomProfileStrength = 0;
        int roomProfile = 0;
        int symmetricalEQ = 1;
        bool referenceLevelActive = false;
        int loudnessSignalLevel = -23;
        int loudnessTargetLevel = 73;
        float loudnessCalibratedLevel = -120.0f;
        juce::String name{"Group"};
        juce::String description{noDescription};
        bool roomFitCloud = true;
        juce::String calibrationText;
        juce::String calibrationStatus;
        juce::String microphoneSerial{"0"};
        int inputMode = analogInputMode;
        int crossoverHz = defaultCrossoverHz;
        int bassExtensionMin = 150;
        int bassExtensionMax = 250;
        int bassExtensionMode = 0;
        int groupDelayCompensation = defaultGroupDelayCompensation;
    };

    /** The group's own rows of the setup-file section, bound to a Settings; a level that does not
        read is noted in `unread` (when given). */
    static SetupSectionTable sectionTable (Settings& s, UnreadLevels* unread = nullptr);

    /** Reads a section into these settings and this list (the node list's models, when the
        section has one: hasNodeList). True when "Group_End" was reached. */
    bool readSection (juce::InputStream& stream, Settings& read, Members& readMembers, bool& hasNodeList,
                      UnreadLevels& unread);
    void readMember (juce::InputStream& stream, const juce::String& className, Members& readMembers);

    /** Every member in the group (group-on set). */
    template <typename Function> void forEachMemberInGroup (Function&& function);
    static void deleteLastFirst (Members& list);
    void sendThroughEngine (KNetTransaction& transaction);

    Settings settings;
    Members members;
    UnreadLevels unreadLevels;
    kvnKNetEngine* engine = nullptr;
    std::unique_ptr<KNetTransaction> transaction;

    JUCE_LEAK_DETECTOR (SpeakerGroup)
};
