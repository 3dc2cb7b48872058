#pragma once

#include "sim/RequestDecoder.h"
#include "sim/SimDeviceReadings.h"
#include "sim/SimDeviceStatus.h"
#include "sim/SimFirmwareReceiver.h"
#include "sim/SimGen1Flash.h"
#include "sim/SimNode.h"
#include "sim/SimParameters.h"
#include "sim/SimRequestFaults.h"

namespace sim
{
/** What a device model is, as the catalogue knows it. */
struct SimDeviceIdentity
{
    juce::String model;        // model number, e.g. "Q201A"
    juce::String type;         // "1" subwoofer, "2" two-way, "3" three-way, "4" woofer extension, "9" interface
    int generation = 0;        // 1 or 2
    juce::String nodeInfoText; // answer to opcode 0x22
    juce::String versionsText; // answer to opcode 0x39

    /** The protocol family the device speaks (see SimDeviceFactory): "gen2", "wooferExtension",
        "gen1", "gen1Subwoofer", "tkSubwoofer", "interface"; empty for a bare device. */
    juce::String personality;
    int filterRate = 0;           // second generation: the rate of the filter bank (48000, 96000, 12000)
    int notches = 0;              // first-generation monitors: 4 or 6
    bool revised = false;         // first-generation three-way of the revised kind (power saving, gain codes)
    int inputs = 0;               // digital interfaces: 4 or 8
    StoredSwitchBit storedSwitch; // the status bit of the stored-settings switch (mask 0: none)
    bool optionalGain = false;    // the model offers the optional gain
    juce::String barcode;         // the unit's name text (opcode 0x19); empty: model and unique id
    juce::String modelClass;      // the device model class the application makes for it ("TwowayGen2" ...)
    double lowCutHz = 0.0;        // a loudspeaker's low cut-off (0: the one of its type, SimLoudspeakerInRoom)
};

/** A device of the simulated network. It starts without an address (unless the scenario gives
    one), answers the discovery query while it has none, takes the address assigned to its unique
    id, answers ping, node information and versions, and keeps what the broadcasts told it
    (reset: it forgets its address; refresh; master level). It also takes the signal-state
    request, so a capture can be started on it.

    Every addressed request is decoded (RequestDecoder) before it is handled, so that faults can be
    scripted by request name and the log carries the decoded fields. A bare SimDevice knows only
    the signal state; the personalities (SimPersonality and its families) know every request of
    their family, keep what they are sent in getParameters(), answer reads and apply store,
    factory reset and power cycles. Unknown requests are logged and not acknowledged.

    Tests find a device through SimNetwork (findDevice by unique id, findDeviceAt by address,
    findDeviceByModel), read its log (SimNode::getRequestLog, findRequests, countRequests), its
    parameters (getValue, getStoredValue, getParameters), script it (getStatus, setSampleRate,
    setLatencyMicroseconds, setBarcode) and inject faults (failRequests, scriptReply, disappear). */
class SimDevice : public SimNode
{
public:
    static constexpr uint8_t opAssignAddress = KNetProtocol::Opcode::assignAddress;
    static constexpr uint8_t opReset = KNetProtocol::Opcode::reset;
    static constexpr uint8_t opRefresh = KNetProtocol::Opcode::refresh;
    static constexpr uint8_t opSignalState = KNetProtocol::Opcode::signalState;
    static constexpr uint8_t opMasterLevel = KNetProtocol::Opcode::masterLevel;
    static constexpr uint8_t opDiscoveryQuery = KNetProtocol::Opcode::discoveryQuery;
    static constexpr uint8_t unaddressed = KNetProtocol::unaddressedNode;
    static constexpr uint8_t notAcknowledgedByte = KNetProtocol::notAcknowledged;

    SimDevice (uint32_t uniqueId, SimDeviceIdentity identity, int address = 0);

    const SimDeviceIdentity& getIdentity() const { return identity; }
    const juce::String& getModel() const { return identity.model; }
    int getGeneration() const { return identity.generation; }

    int getResetCount() const { return resetCount; }
    int getRefreshCount() const { return refreshCount; }
    bool hasMasterGain() const { return masterGainReceived; }
    uint32_t getMasterGain() const { return masterGain; }

    /** The mode byte of the last signal-state request, -1 before any. */
    int getSignalMode() const { return signalMode; }

    /** The decoded fields of the last signal state (empty before any). */
    const juce::NamedValueSet& getSignalState() const { return signalState; }

    //==============================================================================
    // What the device keeps

    SimParameters& getParameters() { return parameters; }
    const SimParameters& getParameters() const { return parameters; }

    /** A field of a live parameter ("level", "levelDb"), or `fallback`. */
    juce::var getValue (const juce::String& key, const juce::Identifier& field, const juce::var& fallback = {}) const;

    /** The same field as the device's memory holds it (what a power cycle brings back). */
    juce::var getStoredValue (const juce::String& key, const juce::Identifier& field,
                              const juce::var& fallback = {}) const;

    /** The system state the broadcasts set: standby from the power frames (0x3A sub-command 3:
        2 and 0 standby, 0x7F and 1 awake), bass-management bypass from [FF 2D b] and [FF 3D 00 b]
        (-1 before any). */
    bool isInStandby() const { return standby; }
    int getSystemPowerFrames() const { return systemPowerFrames; }
    int getBassManagementBypass() const { return bassBypass; }
    int getBassManagementBypassTk() const { return bassBypassTk; }

    /** The indication flags of the last 0x2B request (bit 0 sound off, bits 1 to 3 the lights);
        -1 before any. */
    int getIndicationFlags() const { return indicationFlags; }
    const std::vector<int>& getIndicationHistory() const { return indicationHistory; }

    //==============================================================================
    // What the device reports

    SimDeviceStatus& getStatus() { return status; }
    const SimDeviceStatus& getStatus() const { return status; }

    /** From now on the device measures its input and output levels and its temperature and
        reports them in its status records (SimDeviceReadings), as far as they are not scripted
        (SimDeviceStatus::setLevelRecord). Off by default, so that a test sees only what it set;
        every device of a scenario measures. */
    void measureReadings();

    /** What the device's readings are taken from: the master level it heard, its own level, and
        whether it is silenced (signal state mute-all, or standby). */
    SimDeviceReadings::Playing whatItPlays() const;

    /** The DSP software version number the device reports: the fourth part of the micro version in
        its versions text ("MCU-1.4.0.1675") and the last field of its node information. */
    void setDspSoftwareVersion (int versionNumber);

    /** The name text (opcode 0x19): the unit's barcode. */
    juce::String getBarcode() const;
    void setBarcode (const juce::String& text) { identity.barcode = text; }

    /** The sample rate that the filter read-backs report; 0 or absurd rates for bad-input tests. */
    int getSampleRate() const { return sampleRate; }
    void setSampleRate (int rate) { sampleRate = rate; }

    /** The latency a first-generation device reports, in microseconds. */
    int getLatencyMicroseconds() const { return latencyMicroseconds; }
    void setLatencyMicroseconds (int us) { latencyMicroseconds = us; }

    //==============================================================================
    // Faults and life cycle

    /** The next `times` requests of this name (SimRequestFaults::anyRequest for any) go wrong
        this way; SimNode::always for every one from now on. */
    void failRequests (const juce::String& requestName, RequestFault fault, int times = 1);

    /** The next `times` requests of this name are answered with these data bytes and this
        acknowledge byte instead of the device's own answer (the request is still taken). */
    void scriptReply (const juce::String& requestName, Bytes data, uint8_t ack = acknowledged, int times = 1);

    void clearRequestFaults() { faults.clear(); }

    /** The device leaves the bus at once: no answers and no log until it comes back. */
    void disappear() { gone = true; }
    bool isGone() const { return gone; }

    /** Back on the bus after being gone: as after a power cycle, without address. */
    void comeBack();

    /** Back on the bus after being gone, at the address it had (a short cable fault). */
    void returnAtAddress() { gone = false; }

    /** Off and on again: the stored settings become live, the signal state and indication are
        reset, and the address is forgotten (the node waits for discovery) unless kept. */
    void powerCycle (bool keepAddress = false);

    /** Acknowledges (with no data) every request to its address that it does not know itself,
        logged as "unchecked 0x.." with the opcode: for tests of request senders on a device whose
        model is not simulated. Off by default. */
    void setAcknowledgeAll (bool shouldAcknowledge) { acknowledgeAll = shouldAcknowledge; }

    /** The firmware upload of a second-generation device (nullptr for the first generation). After
        a flashed image the device restarts at its next request: it drops its address and reports
        the image's version as its microcontroller version (its old one when the flashing failed). Switched off and on
       during an upload (powerCycle, comeBack, or the receiver's power-loss knob) it comes back without address in
        recovery mode: build 0, so the update is offered and can be run again. A hung upload
        (the receiver's silence knob) answers nothing at all until then. */
    SimFirmwareReceiver* getFirmwareReceiver() { return firmware.get(); }

    /** The flash of a first-generation device and its update requests (nullptr for the second
        generation). Booted after an update, the node reports the micro and DSP versions of the
        flashed image's tag in its node info. Switched off and on while its program was being
        written, it comes back without address reporting the versions 0000, so the update is
        offered again. */
    SimGen1Flash* getFlash() { return flash.get(); }

    /** A fault of the device's next firmware updates (of either generation), as a scenario's
        "firmwareFault" scripts it. */
    void scriptFirmwareFault (const SimFirmwareFault& fault);

protected:
    SimAnswer answer (const SimRequest& request) override;
    SimAnswer handleRequest (const SimRequest& request) override;
    uint8_t replyAddress() const override;
    bool isOnBus() const override { return !gone; }

    /** Handles an addressed request (or a broadcast that the engine does not own) after it was
        decoded. The bare device passes it to handleRequest(); the personalities override this. */
    virtual SimAnswer handleDecoded (const SimRequest& request, const DecodedRequest& decoded);

    /** What this device appends to its ping reply (status records); nothing for a bare device. */
    virtual Bytes pingData() { return {}; }

    /** The status records of the next ping reply, the measured readings among them. */
    Bytes statusRecords();

    /** Takes a signal state or an indication. */
    void takeTransient (const DecodedRequest& decoded);

    SimParameters parameters;
    SimDeviceStatus status;

private:
    SimAnswer answerBroadcast (const SimRequest& request);
    void takeSystemState (const DecodedRequest& decoded);
    SimAnswer answerAssignment (const SimRequest& request);
    SimAnswer answerAddressed (const SimRequest& request, const DecodedRequest& decoded);
    static void applyScripted (SimAnswer& result, const SimRequestFaults::Scripted& scripted);

    void restartWithFlashedFirmware();
    void enterRecoveryMode();
    void enterGen1RecoveryMode();
    void takeVersionsOf (const SimFirmwareImages::Tag& tag);

    SimDeviceIdentity identity;
    std::optional<SimDeviceReadings> readings;
    std::unique_ptr<SimFirmwareReceiver> firmware;
    std::unique_ptr<SimGen1Flash> flash;
    std::optional<SimFirmwareImages::Tag> flashedTag; // restarts with it at the next request
    bool restartPending = false;                      // restarts at the next request, tag or none
    int resetCount = 0;
    int refreshCount = 0;
    bool masterGainReceived = false;
    uint32_t masterGain = 0;
    int signalMode = -1;
    juce::NamedValueSet signalState;
    int indicationFlags = -1;
    std::vector<int> indicationHistory;
    bool standby = false;
    int systemPowerFrames = 0;
    int bassBypass = -1;
    int bassBypassTk = -1;

    int sampleRate = 48000;
    int latencyMicroseconds = 15210;
    SimRequestFaults faults;
    bool gone = false;
    bool acknowledgeAll = false;
};
} // namespace sim
