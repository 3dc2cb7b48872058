#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

class KNetDevice;
class SystemSetup;

/** Storing the active group's settings with the stand-alone settings into the devices' own memory,
    the factory reset of the group's devices, and the count of devices whose Stored switch is off.

    The setup owns one. Each sequence walks a device list: the setup's own (the caller owns the
    setup) or a copy the caller took (devices are never removed while a setup lives, and new ones
    join no group). Every pause goes through the engine's sleeper. A device that fails does not
    stop a sequence; only the combined result tells. */
class DeviceStoring
{
public:
    explicit DeviceStoring (SystemSetup& owner) : setup (owner) {}

    DeviceStoring (const DeviceStoring&) = delete;
    DeviceStoring& operator= (const DeviceStoring&) = delete;

    /** A device of a sequence: the record it acts on, and the texts the sequence tells of it,
        copied with the list by the setup's owner (a page may rename a device meanwhile). */
    struct SequenceDevice
    {
        KNetDevice* record = nullptr;
        juce::String serialText;
        juce::String userName; ///< its name and, in brackets, its barcode
        juce::String modelName;

        static SequenceDevice of (KNetDevice& record);
    };
    using SequenceList = std::vector<SequenceDevice>;

    /** The copies of the list's devices (null entries left out); the caller owns the setup. */
    static SequenceList sequenceListOf (const std::vector<KNetDevice*>& list);

    /** Reports a sequence's progress: done of total steps (one step per device and pass). */
    using SequenceProgress = std::function<void (int done, int total)>;

    /** Asked before each device: true ends the sequence there (the program is closing). The
        device under way is finished first; the ones after it are left as they are. */
    using SequenceStop = std::function<bool()>;

    /** What a store did: true (the conversion) when every in-group device stored; the in-group
        devices that it left out (offline, unavailable, or not acknowledging their store), each
        named as the user knows it: its name and, in brackets, its barcode; whether its stop ended
        it before its end (then nothing counts as stored and no device is named). */
    struct StoreResult
    {
        bool stored = false;
        juce::StringArray notStored;
        bool stopped = false;

        explicit operator bool() const { return stored; }
    };

    /** The active group's settings with the stand-alone settings into the in-group devices' own
        memory: -130 dB, the adapter's start-up gain and commit, then two passes of a refresh
        broadcast and a 50 ms pause per device. The network master level stays at -130 dB (the
        caller restores it). Not stored, with only the -130 dB frame sent and no device named,
        while the adapter is offline. A stopped store is not stored. */
    StoreResult storeSettingsToDevices (const SequenceProgress& progress = {});
    StoreResult storeSettingsToDevices (const SequenceList& list, const SequenceProgress& progress = {},
                                        const SequenceStop& stop = {});

    /** Factory settings into the in-group devices; true when every one accepted the reset (a
        stopped reset is false). */
    bool factoryResetDevices (const SequenceProgress& progress = {});
    bool factoryResetDevices (const SequenceList& list, const SequenceProgress& progress = {},
                              const SequenceStop& stop = {});

    /** The in-group devices with a Stored switch whose switch is off (100 ms pause each); none
        when the count was stopped before its end (the switches not asked may be off). */
    std::optional<int> countStoredSwitchOff (const SequenceProgress& progress = {});
    std::optional<int> countStoredSwitchOff (const SequenceList& list, const SequenceProgress& progress = {},
                                             const SequenceStop& stop = {});

    /** The input selection that storing sends for the stand-alone "InputMode" (4 kept apart). */
    struct StandAloneInput
    {
        int mask = 0;
        bool modeA = false;
        bool modeB = false;
    };
    static StandAloneInput standAloneInputFor (int inputMode, const juce::String& modelText, int aesChannel);

    static constexpr int storeRefreshPauseMs = 50; // after each refresh broadcast of store and reset
    static constexpr int countRefreshPauseMs = 100;
    static constexpr float storeMasterLevelDb = -130.0f;
    static constexpr int unavailableStatus = 2; // a device reporting this status word stores nothing

private:
    /** The setup's own list, for a caller that owns the setup. */
    SequenceList ownList() const;
    void pause (int ms) const;

    SystemSetup& setup;

    JUCE_LEAK_DETECTOR (DeviceStoring)
};
