#include "sim/SimAdapter.h"

#include "sim/SimPairRouting.h"

namespace sim
{
SimAdapter::SimAdapter (const juce::String& modelText) : SimNode (defaultUniqueId, busAddress, {}, {})
{
    setModelText (modelText);
}

void SimAdapter::setModelText (const juce::String& modelText)
{
    model = modelText;
    setNodeInfoText (model + " 5 0001 0271 0271");
    setVersionsText ("TYPE-5;MODEL-" + model + ";MCU-2.7.1;HW-hw0_1_x;SW-2710");
}

SimAnswer SimAdapter::handleRequest (const SimRequest& request)
{
    if (request.isBroadcast())
        return SimAnswer::silent ("broadcast 0x" + juce::String::toHexString (request.opcode).paddedLeft ('0', 2));

    if (request.opcode == opSignalState)
        return SimAnswer::acknowledge ("signal state");

    if (SimPairRouting::matches (request))
        return answerPairRouting (request);

    return SimNode::handleRequest (request);
}

SimAnswer SimAdapter::answerPairRouting (const SimRequest& request)
{
    static constexpr const char* name = "pairSignalRouting";
    const auto unwrapped = SimPairRouting::unwrap (request);

    if (!unwrapped.wellFormed)
    {
        juce::Logger::writeToLog ("Simulated adapter: paired signal routing ignored: " + unwrapped.error);
        auto ignored = SimAnswer::silent (name);
        ignored.known = false;
        return ignored;
    }

    auto answer = SimAnswer::acknowledge (name);
    juce::StringArray addresses;

    for (const auto& part : unwrapped.parts)
    {
        if (!part.crcOk)
        {
            juce::Logger::writeToLog ("Simulated adapter: paired signal routing part for address " +
                                      juce::String (part.request.address) + " has a bad CRC; not sent");
            answer.ack = 0x00;
            continue;
        }

        addresses.add (juce::String (part.request.address));

        if (busSink)
            busSink (part.request);
    }

    answer.fields.set ("parts", static_cast<int> (unwrapped.parts.size()));
    answer.fields.set ("addresses", addresses.joinIntoString (" "));
    return answer;
}
} // namespace sim
