#pragma once

#include "network/KNetProtocol.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim
{
using Bytes = std::vector<uint8_t>;

/** One KNet request as a node receives it: unstuffed, without CRC and flag. */
struct SimRequest
{
    uint8_t address = 0;
    uint8_t opcode = 0;
    Bytes payload;

    bool isBroadcast() const { return address == 0xFF; }

    /** Payload byte i, 0 past the end. */
    uint8_t payloadByte (size_t i) const { return i < payload.size() ? payload[i] : uint8_t{0}; }
};

/** What a node does with one request: a decoded name for its log, and whether and what it
    replies. The reply frame is [node address][ack][data]; the network adds CRC, flag and stuffing. */
struct SimAnswer
{
    juce::String name;
    bool replies = false;
    uint8_t ack = 0x09;
    Bytes data;
    juce::NamedValueSet fields; ///< the request's values in physical units, for the log
    bool known = true;          ///< false: the node did not know the request

    static SimAnswer acknowledge (const juce::String& name, Bytes data = {});
    static SimAnswer silent (const juce::String& name);
};

/** Ways a node's reply goes wrong, for fault injection. */
enum class ReplyFault
{
    none,
    silent,    // no reply at all
    garbled,   // every byte after the address scrambled, the flag lost with them
    truncated, // only the first half of the frame arrives
    oversized  // the reply carries so much data that it no longer fits a 256-byte buffer
};

/** One entry of a node's request log. */
struct SimLoggedRequest
{
    uint64_t frame = 0; // sequence number of the frame in the network's log
    SimRequest request;
    juce::String name;
    bool replied = false;
    bool acknowledged = false;  // replied with 0x09
    bool known = true;          // false: logged as unknown (no reply)
    juce::NamedValueSet fields; // the decoded values (see DecodedRequest)

    /** The request as built: address, opcode, payload (without CRC and flag). */
    Bytes bytes() const;
};

/** A node of the simulated KNet network: unique id, bus address, identification texts, a log of
    the requests it received, and injected reply faults.

    The network hands it every request addressed to it (and every broadcast) through receive().
    answer() handles what every node of its kind knows; anything else goes to handleRequest(),
    the hook that device personalities override. By default an unhandled request is logged as
    unknown and not acknowledged.
*/
class SimNode
{
public:
    // The protocol's names, for the simulator's callers (see KNetProtocol).
    static constexpr uint8_t acknowledged = KNetProtocol::acknowledge;
    static constexpr uint8_t opPing = KNetProtocol::Opcode::ping;
    static constexpr uint8_t opNodeInfo = KNetProtocol::Opcode::nodeInfo;
    static constexpr uint8_t opVersions = KNetProtocol::Opcode::versions;
    static constexpr int always = -1; // fault count: every reply from now on

    SimNode (uint32_t uniqueId, int address, juce::String nodeInfoText, juce::String versionsText);
    virtual ~SimNode() = default;

    SimNode (const SimNode&) = delete;
    SimNode& operator= (const SimNode&) = delete;

    uint32_t getUniqueId() const { return uniqueId; }

    /** The bus address; 0 while the node has none. */
    int getAddress() const { return address; }
    void setAddress (int newAddress) { address = newAddress; }
    bool hasAddress() const { return address != 0; }

    /** The node-information text (opcode 0x22): model, type, hardware, micro and DSP versions
        separated by blanks. Empty: the node does not answer that request. */
    const juce::String& getNodeInfoText() const { return nodeInfoText; }
    void setNodeInfoText (const juce::String& text) { nodeInfoText = text; }

    /** The versions text (opcode 0x39): five ";"-separated "name-value" fields. Empty: no answer. */
    const juce::String& getVersionsText() const { return versionsText; }
    void setVersionsText (const juce::String& text) { versionsText = text; }

    /** The next `times` replies (always: every one) go wrong this way. */
    void injectReplyFault (ReplyFault fault, int times = 1);
    void clearReplyFaults();

    const std::vector<SimLoggedRequest>& getRequestLog() const { return requestLog; }
    void clearRequestLog() { requestLog.clear(); }
    int countRequests (uint8_t opcode) const;
    int countRequests (const juce::String& name) const;
    juce::StringArray getRequestNames() const;

    /** The logged requests of this name, oldest first. */
    std::vector<SimLoggedRequest> findRequests (const juce::String& name) const;

    /** The latest logged request of this name; nullptr when there is none. */
    const SimLoggedRequest* findLastRequest (const juce::String& name) const;

    /** Handles one request; returns the reply frame ([address][ack][data]) or nothing, and the
        fault that the network must apply to it. Called by the network. */
    std::optional<Bytes> receive (const SimRequest& request, uint64_t frameNumber, ReplyFault& fault);

protected:
    /** What every node of this kind answers; the base knows ping, node information and versions
        and passes anything else to handleRequest(). */
    virtual SimAnswer answer (const SimRequest& request);

    /** The hook for requests the node kind does not handle itself. Default: unknown, no reply. */
    virtual SimAnswer handleRequest (const SimRequest& request);

    /** The address a reply carries in its byte 0. */
    virtual uint8_t replyAddress() const { return static_cast<uint8_t> (address); }

    /** False while the node is off the bus: it neither logs nor answers what it would receive. */
    virtual bool isOnBus() const { return true; }

    static Bytes textBytes (const juce::String& text);

private:
    ReplyFault takeReplyFault();

    uint32_t uniqueId;
    int address;
    juce::String nodeInfoText;
    juce::String versionsText;
    std::vector<SimLoggedRequest> requestLog;
    ReplyFault pendingFault = ReplyFault::none;
    int pendingFaultCount = 0;
};
} // namespace sim
