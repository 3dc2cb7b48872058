#include "sim/SimDevice.h"

namespace sim
{
SimDevice::SimDevice (uint32_t uniqueId, SimDeviceIdentity identityToUse, int address)
    : SimNode (uniqueId, address, identityToUse.nodeInfoText, identityToUse.versionsText),
      identity (std::move (identityToUse))
{
}

uint8_t SimDevice::replyAddress() const
{
    return hasAddress() ? static_cast<uint8_t> (getAddress()) : unaddressed;
}

SimAnswer SimDevice::answer (const SimRequest& request)
{
    if (request.isBroadcast())
        return answerBroadcast (request);

    if (request.address == unaddressed)
        return request.opcode == opAssignAddress ? answerAssignment (request) : handleRequest (request);

    return SimNode::answer (request);
}

SimAnswer SimDevice::answerBroadcast (const SimRequest& request)
{
    switch (request.opcode)
    {
    case opDiscoveryQuery:
    {
        if (hasAddress())
            return SimAnswer::silent ("discovery query");

        const auto id = getUniqueId();
        return SimAnswer::acknowledge ("discovery query", {static_cast<uint8_t> (id >> 16),
                                                           static_cast<uint8_t> (id >> 8), static_cast<uint8_t> (id)});
    }

    case opReset:
        ++resetCount;
        setAddress (0); // the node forgets its address and waits for discovery again
        return SimAnswer::silent ("reset");

    case opRefresh:
        ++refreshCount;
        return SimAnswer::silent ("refresh");

    case opMasterLevel:
        masterGainReceived = true;
        masterGain = (static_cast<uint32_t> (request.payloadByte (0)) << 16) |
                     (static_cast<uint32_t> (request.payloadByte (1)) << 8) | request.payloadByte (2);
        return SimAnswer::silent ("master level");

    default:
        return handleRequest (request);
    }
}

SimAnswer SimDevice::answerAssignment (const SimRequest& request)
{
    const uint32_t id = (static_cast<uint32_t> (request.payloadByte (0)) << 16) |
                        (static_cast<uint32_t> (request.payloadByte (1)) << 8) | request.payloadByte (2);

    if (hasAddress() || id != getUniqueId() || request.payload.size() < 4)
        return SimAnswer::silent ("address assignment (another node)");

    setAddress (request.payloadByte (3));
    return SimAnswer::acknowledge ("address assignment");
}

SimAnswer SimDevice::handleRequest (const SimRequest& request)
{
    if (request.opcode == opSignalState && !request.isBroadcast())
    {
        signalMode = request.payloadByte (0);
        return SimAnswer::acknowledge ("signal state");
    }

    if (acknowledgeAll && !request.isBroadcast())
        return SimAnswer::acknowledge ("unchecked 0x" + juce::String::toHexString (request.opcode).paddedLeft ('0', 2));

    return SimNode::handleRequest (request);
}
} // namespace sim
