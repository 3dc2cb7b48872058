#include "sim/SimAdapter.h"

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

    return SimNode::handleRequest (request);
}
} // namespace sim
