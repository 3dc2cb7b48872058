#pragma once

#include "network/KNetProtocol.h"
#include "network/KNetTransaction.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

class kvnKNetEngine;

/** The USB adapter as node 1 of the KNet network.

    It reads the adapter's identity (model, type, hardware and software versions, name text) and
    the serial number of the measurement microphone plugged into it, and turns the events of the
    adapter's own controls - reported in its ping replies - into pending values that the
    controller takes on every cycle. It writes the adapter's output gain, its mute-all state and
    the microphone serial, starts the adapter's firmware update, and carries the firmware-busy
    flag during which the controller leaves the adapter alone.

    Two counters of the adapter go by two names in the program:
    - the hold counter (raised by event "0" up to 4, cleared by "1") is the potentiometer-state
      count, called the button count elsewhere: getHoldCounter() and getButtonCount() read the
      same field; the wired volume potentiometer counts as connected when it is 4.
    - the remote-status flag (set by event "2", cleared by "3") is the microphone-present flag:
      getRemoteStatus() and isMicrophonePresent() read the same field.

    Threads: the controller thread pings, polls and takes the pending values; the message thread
    reads the accessors and sends the gain, mute-all and serial requests; the firmware window
    sets the busy flag. Numbers and flags are atomics and texts are guarded, so any thread may
    read them. ping() and pollEvents() use the node's own transaction (one thread: the
    controller's); every other request uses a transaction of its own, so a user's request from
    the message thread never overwrites the ping reply the controller is about to read.

    The three broadcasters announce asynchronously (JUCE change messages): announcements made
    before the message thread gets to them arrive as one callback, and listeners read the
    current state when called.
*/
class KNetAdapterNode
{
public:
    static constexpr int adapterAddress = KNetProtocol::adapterAddress; // the adapter is node 1

    /** Opcodes and sub-codes of the adapter's own requests (the protocol's names, see KNetProtocol). */
    static constexpr uint8_t opPing = KNetProtocol::Opcode::ping;
    static constexpr uint8_t opDspParameter = KNetProtocol::Opcode::dspParameter;
    static constexpr uint8_t gainParameter = KNetProtocol::DspSub::gain; // first payload byte of the output gain
    static constexpr uint8_t outputGainChannel = 0x05;
    static constexpr uint8_t opMuteAll = KNetProtocol::Opcode::indication;
    static constexpr uint8_t opCommit = KNetProtocol::Opcode::commit;
    static constexpr uint8_t opMicrophoneSerial = KNetProtocol::Opcode::microphoneSerial;
    static constexpr uint8_t serialRead = 0x82;
    static constexpr uint8_t serialWrite = 0x02;
    static constexpr uint8_t acknowledged = KNetProtocol::acknowledge;

    /** Event bytes of a ping reply. */
    static constexpr uint8_t eventHoldStep = '0';
    static constexpr uint8_t eventHoldRelease = '1';
    static constexpr uint8_t eventRemoteOn = '2';
    static constexpr uint8_t eventRemoteOff = '3';
    static constexpr uint8_t eventRotation = 0xDC;
    static constexpr uint8_t eventMicrophoneLevel = 0xDD;
    static constexpr uint8_t eventMicrophonePeak = 0xDE;
    static constexpr uint8_t eventLevelKnob = 0xDF;

    /** Rotation codes of adapter software 3000 and later (24-bit patterns). */
    static constexpr uint32_t codeGroupUp = 0x100000;
    static constexpr uint32_t codeGroupDown = 0x108000;
    static constexpr uint32_t codeHighBit = 0x800000; // the group codes also come with bit 23 set
    static constexpr uint32_t codeMuteToggle = 0x068000;
    static constexpr uint32_t codeVolumeUpFirst = 0x080000;
    static constexpr uint32_t codeVolumeUpLast = 0x080003;
    static constexpr uint32_t codeVolumeDown = 0x088000;

    /** Rotation code of older adapter software that ends the reading of a reply. */
    static constexpr int32_t codeEndOfEvents = 0x800000;

    /** Adapter software from this version number on sends the newer rotation codes. */
    static constexpr int newRotationCodesFrom = 3000;

    static constexpr int maxHoldCounter = 4;
    static constexpr int levelKnobOff = -1400;        // tenths of a dB: the knob's value while it is not read
    static constexpr int levelKnobFloor = -1200;      // a knob value below this ...
    static constexpr int levelKnobFloorValue = -1300; // ... is taken as this
    static constexpr int smallChangeTenths = 10;      // 1 dB: a larger knob change resets the small-change count
    static constexpr int maxSmallChanges = 20;        // after more small changes, changes of up to 1 dB are ignored

    static constexpr int nameTextCapacity = 100; // characters of the adapter's name text kept
    static constexpr int serialLength = 6;       // characters of the microphone serial
    static constexpr int serialReplyLength = 11; // address, ack, six characters, CRC, flag

    static const juce::String defaultName;     // "ORV Adapter"
    static const juce::String defaultSerial;   // "000000"
    static const juce::String noCommand;       // "-"
    static const juce::String commandVolumeUp; // "Volume (+)"
    static const juce::String commandVolumeDown;
    static const juce::String commandGroupUp;
    static const juce::String commandGroupDown;
    static const juce::String commandMute;
    static const juce::String commandUnMute;

    /** An engine may be given now or with setEngine(). */
    explicit KNetAdapterNode (kvnKNetEngine* engine = nullptr);
    ~KNetAdapterNode();

    KNetAdapterNode (const KNetAdapterNode&) = delete;
    KNetAdapterNode& operator= (const KNetAdapterNode&) = delete;

    void setEngine (kvnKNetEngine* engine);
    kvnKNetEngine* getEngine() const { return engine; }

    //==============================================================================
    // Presence and events (controller thread)

    /** Pings the adapter, once more when the first ping is not acknowledged. False without sending
        while the node is offline or firmware-busy. Every failure takes the node offline: hold
        counter, remote flag, microphone values, pending volume steps and mute toggle to 0, the
        level knob to -140 dB. */
    bool ping();

    /** Reads the hardware-control events from the reply of the last ping(). See pollEvents (reply). */
    bool pollEvents();

    /** Reads the hardware-control events of a ping reply: from byte 2 up to the CRC, each one byte,
        rotations, microphone values and knob levels followed by a 32-bit big-endian value. Then works
        out the pending volume steps.

        False when the reply is not acknowledged (nothing changes), when it is malformed - a value
        cut off by the CRC, a length beyond the buffer - (nothing changes, a line is logged), or when
        it holds event bytes this program does not know (they are skipped, the other events apply,
        a line is logged). Nothing past the reply's data is read. */
    bool pollEvents (const KNetBuffer& reply);

    //==============================================================================
    // Identity

    /** Reads versions and name text; when both succeed, reads the microphone serial and sets the
        online flag to onlineValue, else takes the node offline. True when both succeeded. */
    bool refresh (bool onlineValue = true);

    /** The versions of node 1. False (fields unchanged) when the query fails or gives no model. */
    bool readVersions();

    /** The adapter's name text (cut to 100 characters). False (text unchanged) without acknowledge. */
    bool readNameText();

    bool isOnline() const { return online.load(); }

    /** Takes the node offline without a request (as a failed ping does), so that the controller's
        next cycle probes the adapter. */
    void setOffline() { goOffline(); }

    juce::String getNameText() const;

    /** Model, type, hardware version, micro software version and software version number, joined by
        single blanks. */
    juce::String getVersionText() const;

    /** The node's name, "ORV Adapter". */
    juce::String getStatusText() const;
    juce::String getPlacementText() const;

    juce::String getModel() const;
    juce::String getType() const;
    juce::String getHardwareVersion() const;
    juce::String getSoftwareVersionText() const;

    /** The software version number read as an integer is above 2704. */
    bool isSoftwareNewerThan2704() const;

    //==============================================================================
    // Requests (online only; false when offline or not acknowledged, fields then unchanged)

    /** Output gain 10^(dB/20) (not capped at 0 dB), then commit(). */
    bool setOutputGain (float dB);

    bool setMuteAll (bool muted);
    bool commit();

    /** The serial of the microphone plugged into the adapter. On an acknowledged reply of exactly
        11 bytes holding six printable characters: stored, returned in serial, true. Otherwise
        serial = "000000", the stored one unchanged, false. */
    bool readMicrophoneSerial (juce::String& serial);

    /** Writes a serial of exactly six printable ASCII characters, then commit(). Any other text
        sends nothing and gives false. */
    bool writeMicrophoneSerial (const juce::String& serial);

    juce::String getMicrophoneSerial() const;

    //==============================================================================
    // Levels

    /** The level knob in dB (at most 0), rounded to the nearest 0.5 dB. */
    float getPotentiometerLevelDb() const;

    /** The level knob in tenths of a dB as last reported (-1400 while not read). */
    int getLevelKnobValue() const { return levelKnobValue.load(); }

    /** Truncation of 20 log10 (v / 2^31), v the raw microphone value; -186 for v <= 0. */
    int getMicrophoneLevelDb() const;
    int getMicrophonePeakDb() const;

    int getMicrophoneLevelValue() const { return microphoneLevel.load(); }

    /** How many ping replies the events were read from so far: a reader tells by it whether the
        microphone level is the adapter's word after something the reader changed (a reply that
        brings no level leaves the last one current). */
    uint32_t getEventRepliesRead() const { return eventRepliesRead.load(); }

    /** The two level corrections of the measurement microphone, in dB (0 at start): the first
        comes from the microphone's correction file, nothing writes the second. `which` is 1 or 2;
        any other number reads 0 and writes nothing; a non-finite value is stored as 0. */
    double getMicrophoneOffset (int which) const;
    void setMicrophoneOffset (int which, double dB);
    int getMicrophonePeakValue() const { return microphonePeak.load(); }

    void setMicrophoneOffset1 (double dB) { setMicrophoneOffset (1, dB); }
    double getMicrophoneOffset1() const { return getMicrophoneOffset (1); }
    double getMicrophoneOffset2() const { return getMicrophoneOffset (2); }

    //==============================================================================
    // Hardware-control state

    /** The hold counter, 0 to 4 ... */
    int getHoldCounter() const { return holdCounter.load(); }
    /** ... as the potentiometer-state (button) count is called elsewhere: the same field. */
    int getButtonCount() const { return getHoldCounter(); }

    /** The remote-status flag, 0 or 1 ... */
    int getRemoteStatus() const { return remoteStatus.load(); }
    /** ... which is the flag of the measurement microphone being plugged in: the same field. */
    bool isMicrophonePresent() const { return getRemoteStatus() != 0; }
    bool isRfRemoteOnline() const { return getRemoteStatus() != 0; }

    /** Firmware-busy flag clear and hold counter 4 (the wired potentiometer is connected). */
    bool isMicrophoneConnected() const;
    bool isPotentiometerConnected() const { return isMicrophoneConnected(); }

    /** The pending volume steps (0 while the hold counter is not 0), cleared. Clears the new-event flag. */
    int takeVolumeSteps();
    /** The pending group step (-1, 0, +1), cleared. Clears the new-event flag. */
    int takeGroupStep();
    /** The pending mute toggle (0 or 1), cleared. Clears the new-event flag. */
    int takeEventFlag();
    /** The last command text; sets the command-read flag. */
    juce::String takeLastCommand();

    bool hasNewEvent() const { return newEvent.load(); }
    bool isCommandRead() const { return commandRead.load(); }
    int getVolumeRepeatCounter() const { return volumeRepeatCounter.load(); }

    //==============================================================================
    // Firmware

    /** Set by the firmware window while an update of a device or of the adapter runs. The
        adapter's own update is driven from above (AdapterFirmware) through the version text, the
        online state and the engine. */
    void setFirmwareBusy (bool busy) { firmwareBusy = busy; }
    bool isFirmwareBusy() const { return firmwareBusy.load(); }

    //==============================================================================
    // Broadcasters

    /** Announces a change of the level knob; the controller listens. */
    juce::ChangeBroadcaster& getLevelKnobBroadcaster() { return levelKnobBroadcaster; }
    /** Announces the hold events ("0" while below 4, "1" when the counter was not 0). */
    juce::ChangeBroadcaster& getHoldBroadcaster() { return holdBroadcaster; }
    /** Announces a change of the remote-status (microphone-present) flag. */
    juce::ChangeBroadcaster& getRemoteBroadcaster() { return remoteBroadcaster; }

    /** The transaction of ping() whose reply pollEvents() reads. */
    KNetTransaction& getTransaction() { return transaction; }
    int getBusAddress() const { return busAddress; }

private:
    struct Event;
    struct EventList;

    void goOffline();
    bool sendOwnRequest (KNetTransaction& t);
    bool sendAndCommit (KNetTransaction& t);
    bool querySerial (juce::String& serial);
    int softwareVersionNumber() const { return softwareNumber.load(); }

    bool decodeEvents (const KNetBuffer& reply, bool olderCodes, EventList& events) const;
    void applyEvent (const Event& event, bool olderCodes, bool& rotationSeen);
    void applyLevelKnob (int32_t value);
    void applyNewerRotation (uint32_t code, bool& rotationSeen);
    void applyOlderRotation (int32_t code, bool& rotationSeen);
    void setCommand (const juce::String& command);
    void countVolumeEvent();
    void computeVolumeSteps (bool rotationSeen);

    std::atomic<bool> firmwareBusy{false};
    juce::ChangeBroadcaster levelKnobBroadcaster;
    juce::ChangeBroadcaster holdBroadcaster;
    juce::ChangeBroadcaster remoteBroadcaster;
    const int busAddress = adapterAddress;

    std::atomic<int> holdCounter{0};
    std::atomic<int> remoteStatus{0};
    std::atomic<int32_t> microphonePeak{0};
    std::atomic<int32_t> microphoneLevel{0};
    std::atomic<uint32_t> eventRepliesRead{0};
    std::atomic<int32_t> levelKnobValue{levelKnobOff};
    std::atomic<double> microphoneOffset1{0.0};
    std::atomic<double> microphoneOffset2{0.0};
    // The adapter's two further level words (reset to -1400 by a "1" event and when going offline)
    // are not kept: nothing in the program reads them.
    std::atomic<int> pendingVolumeSteps{0};
    std::atomic<int> pendingMuteToggle{0};
    std::atomic<int> pendingGroupStep{0};
    std::atomic<int> volumeRepeatCounter{0};
    std::atomic<bool> newEvent{false};
    std::atomic<bool> commandRead{false};

    // Counts consecutive small knob changes. One adapter exists, so one count per node is the
    // count of the process.
    int smallChangeCounter = 0;

    kvnKNetEngine* engine = nullptr;
    KNetTransaction transaction;
    std::atomic<bool> online{true};
    std::atomic<int> softwareNumber{0};

    mutable std::mutex textLock; // guards the texts below
    juce::String lastCommand;
    juce::String name;
    juce::String placement;
    juce::String type;
    juce::String model;
    juce::String hardwareVersion;
    juce::String softwareVersionText;
    juce::String microSoftwareVersion;
    juce::String nameText;
    juce::String microphoneSerial;

    JUCE_LEAK_DETECTOR (KNetAdapterNode)
};
