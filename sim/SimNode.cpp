/*
 * Answers requests on behalf of one simulated bus node and keeps a log of them that can be
 * searched afterwards. Each request enters through receive, which asks answer for a result, lets
 * an injected fault alter it, logs the outcome and builds the reply bytes. Pings, node information
 * and versions are answered here, while other opcodes and broadcasts go to handleRequest. The log
 * and the pending fault are shared by these methods without a lock of their own, so callers must
 * keep them from running at the same time.
 */
#include "sim/SimNode.h"

#include <algorithm>
#include <cstring>

namespace sim
{
namespace
{
constexpr size_t maxLoggedRequests = 100000; // the oldest half is dropped past this
}

SimAnswer SimAnswer::acknowledge (const juce::String& name, Bytes data)
{
    SimAnswer answer;
    answer.name = name;
    answer.replies = true;
    answer.data = std::move (data);
    return answer;
}

SimAnswer SimAnswer::silent (const juce::String& name)
{
    SimAnswer answer;
    answer.name = name;
    return answer;
}

SimNode::SimNode (uint32_t id, int addressToUse, juce::String nodeInfo, juce::String versions)
    : uniqueId (id), address (addressToUse), nodeInfoText (std::move (nodeInfo)), versionsText (std::move (versions))
{
}

// Replaces a fault still pending instead of queueing behind it. A negative count keeps the fault
// active until it is cleared or replaced; zero injects nothing.
void SimNode::injectReplyFault (ReplyFault fault, int times)
{
    pendingFault = fault;
    pendingFaultCount = times;
}

void SimNode::clearReplyFaults()
{
    pendingFault = ReplyFault::none;
    pendingFaultCount = 0;
}

ReplyFault SimNode::takeReplyFault()
{
    if (pendingFault == ReplyFault::none || pendingFaultCount == 0)
        return ReplyFault::none;

    const auto fault = pendingFault;

    // With a count of 2, the first call leaves 1 and the second reaches 0 and resets the fault,
    // yet both return it from the copy taken above. A negative count is not decremented.
    if (pendingFaultCount > 0 && --pendingFaultCount == 0)
        pendingFault = ReplyFault::none;

    return fault;
}

int SimNode::countRequests (uint8_t opcode) const
{
    int count = 0;

    for (const auto& entry : requestLog)
        if (entry.request.opcode == opcode)
            ++count;

    return count;
}

int SimNode::countRequests (const juce::String& name) const
{
    int count = 0;

    for (const auto& entry : requestLog)
        if (entry.name == name)
            ++count;

    return count;
}

std::vector<SimLoggedRequest> SimNode::findRequests (const juce::String& name) const
{
    std::vector<SimLoggedRequest> found;

    for (const auto& entry : requestLog)
        if (entry.name == name)
            found.push_back (entry);

    return found;
}

// Searches from the newest entry back. The pointer refers into the log itself, so a later receive
// may invalidate it; copy the entry to keep it.
const SimLoggedRequest* SimNode::findLastRequest (const juce::String& name) const
{
    for (auto entry = requestLog.rbegin(); entry != requestLog.rend(); ++entry)
        if (entry->name == name)
            return &*entry;

    return nullptr;
}

Bytes SimLoggedRequest::bytes() const
{
    // Two extra bytes hold address and opcode, so a 3-byte payload gives 5 bytes.
    Bytes built (request.payload.size() + 2);
    built[0] = request.address;
    built[1] = request.opcode;
    std::copy (request.payload.begin(), request.payload.end(), built.begin() + 2);
    return built;
}

juce::StringArray SimNode::getRequestNames() const
{
    juce::StringArray names;

    for (const auto& entry : requestLog)
        names.add (entry.name);

    return names;
}

std::optional<Bytes> SimNode::receive (const SimRequest& request, uint64_t frameNumber, ReplyFault& fault)
{
    fault = ReplyFault::none;

    // A node off the bus leaves no log entry and uses up no injected fault.
    if (!isOnBus())
        return std::nullopt;

    // The request is handled before a fault is drawn, so silencing the reply undoes nothing the
    // handler did.
    auto result = answer (request);

    // Only a request that would be answered consumes a fault. Faults other than silent are passed
    // to the caller through the reference, with the reply left intact.
    if (result.replies)
    {
        fault = takeReplyFault();

        if (fault == ReplyFault::silent)
            result.replies = false;
    }

    // Trimming before the append caps the log: at 100000 entries the first 50000 go and the new
    // one becomes number 50001.
    if (requestLog.size() >= maxLoggedRequests)
        requestLog.erase (requestLog.begin(), requestLog.begin() + static_cast<long> (maxLoggedRequests / 2));

    requestLog.push_back ({frameNumber, request, result.name, result.replies,
                           result.replies && result.ack == acknowledged, result.known, result.fields});

    if (!result.replies)
        return std::nullopt;

    Bytes reply{replyAddress(), result.ack};
    reply.insert (reply.end(), result.data.begin(), result.data.end());
    return reply;
}

SimAnswer SimNode::answer (const SimRequest& request)
{
    // Checked before the opcode, so even a broadcast ping skips the built-in answers.
    if (request.isBroadcast())
        return handleRequest (request);

    switch (request.opcode)
    {
    case opPing:
        return SimAnswer::acknowledge ("ping");

    case opNodeInfo:
        if (nodeInfoText.isEmpty())
            return SimAnswer::silent ("node information (none)");
        return SimAnswer::acknowledge ("node information", textBytes (nodeInfoText));

    case opVersions:
    {
        if (versionsText.isEmpty())
            return SimAnswer::silent ("versions (none)");

        // The node ends its versions text with a zero byte.
        auto bytes = textBytes (versionsText);
        bytes.push_back (0);
        return SimAnswer::acknowledge ("versions", std::move (bytes));
    }

    default:
        return handleRequest (request);
    }
}

SimAnswer SimNode::handleRequest (const SimRequest& request)
{
    // Padding to two digits gives opcode 5 the name "unknown 0x05", which is also the name to
    // search the log for.
    const auto name = "unknown 0x" + juce::String::toHexString (request.opcode).paddedLeft ('0', 2);
    juce::Logger::writeToLog ("Simulated node " + juce::String (address) + ": " + name + " request ignored");
    auto ignored = SimAnswer::silent (name);
    ignored.known = false;
    return ignored;
}

Bytes SimNode::textBytes (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    // Counts UTF-8 bytes, not characters, and leaves out the terminating zero; the versions answer
    // appends its own.
    return Bytes (utf8, utf8 + std::strlen (utf8));
}
} // namespace sim
