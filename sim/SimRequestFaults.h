#pragma once

#include "sim/SimNode.h"

#include <optional>
#include <vector>

namespace sim
{
/** What goes wrong with one request a simulated device receives. */
enum class RequestFault
{
    notAcknowledged, ///< the device answers without acknowledge (0x00) and does not take the request
    noReply,         ///< the device takes the request but its reply is lost
    shortReply,      ///< the device acknowledges, but its reply data is cut to half its length
    deviceGone       ///< the device disappears from the bus with this request (no reply, now or later)
};

/** Faults and scripted replies waiting for requests of a given name ("setLevelGain", "ping"
    ...; "*" for any request), each for a number of requests (SimNode::always for every one). */
class SimRequestFaults
{
public:
    static const juce::String anyRequest;

    struct Scripted
    {
        juce::String name;
        std::optional<RequestFault> fault; ///< none: a scripted reply
        uint8_t ack = SimNode::acknowledged;
        Bytes data;
        int times = 1;
    };

    void add (Scripted entry) { entries.push_back (std::move (entry)); }
    void clear() { entries.clear(); }
    bool isEmpty() const { return entries.empty(); }

    /** The first entry waiting for a request of this name, counted down; nothing when none waits. */
    std::optional<Scripted> take (const juce::String& requestName);

private:
    std::vector<Scripted> entries;
};
} // namespace sim
