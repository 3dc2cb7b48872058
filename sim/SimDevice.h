#pragma once

#include "sim/SimNode.h"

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
};

/** A device of the simulated network. It starts without an address (unless the scenario gives
    one), answers the discovery query while it has none, takes the address assigned to its unique
    id, answers ping, node information and versions, and keeps what the broadcasts told it
    (reset: it forgets its address; refresh; master level). It also takes the signal-state
    request, so a capture can be started on it.

    Personalities (one subclass per device model) override handleRequest() to decode and store
    every request of their model and answer reads; they call SimDevice::handleRequest() for the
    requests they do not know, which logs them as unknown and does not acknowledge. */
class SimDevice : public SimNode
{
public:
    static constexpr uint8_t opAssignAddress = 0x02;
    static constexpr uint8_t opReset = 0x03;
    static constexpr uint8_t opRefresh = 0x04;
    static constexpr uint8_t opSignalState = 0x05;
    static constexpr uint8_t opMasterLevel = 0x1F;
    static constexpr uint8_t opDiscoveryQuery = 0xFE;
    static constexpr uint8_t unaddressed = 0xF0;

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

    /** Acknowledges (with no data) every request to its address that it does not know itself,
        logged as "unchecked 0x.." with the opcode: for tests of request senders on a device whose
        model is not simulated. Off by default. */
    void setAcknowledgeAll (bool shouldAcknowledge) { acknowledgeAll = shouldAcknowledge; }

protected:
    SimAnswer answer (const SimRequest& request) override;
    SimAnswer handleRequest (const SimRequest& request) override;
    uint8_t replyAddress() const override;

private:
    SimAnswer answerBroadcast (const SimRequest& request);
    SimAnswer answerAssignment (const SimRequest& request);

    SimDeviceIdentity identity;
    int resetCount = 0;
    int refreshCount = 0;
    bool masterGainReceived = false;
    uint32_t masterGain = 0;
    int signalMode = -1;
    bool acknowledgeAll = false;
};
} // namespace sim
