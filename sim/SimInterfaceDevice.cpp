/*
 * Models a digital interface whose input count picks one of two routing forms: the constructor
 * creates the records of that form, and accepts takes the routing request of that form and refuses
 * the other.
 */
#include "sim/SimInterfaceDevice.h"

namespace sim
{
namespace
{
constexpr int lfeCrossoverHz = 120; // the fixed LFE crossover
} // namespace

SimInterfaceDevice::SimInterfaceDevice (uint32_t nodeId, SimDeviceIdentity identityToUse, int busAddress)
    : SimPersonality (nodeId, std::move (identityToUse), busAddress)
{
    // Each selector has its own record, so setting one leaves the other alone. The input count can
    // be asked for here because the base class already holds the identity.
    for (int selector = 0; selector <= 1; ++selector)
    {
        if (hasEightInputs())
            parameters.setDefault ("aesRouting8 " + juce::String (selector),
                                   fields ({{"selector", selector}, {"type", 0}, {"mask", 0}}));
        else
            parameters.setDefault ("inputRouting " + juce::String (selector),
                                   fields ({{"selector", selector}, {"m", 0}, {"b", 0}, {"c", 0}}));
    }

    parameters.setDefault ("lfeChannel", fields ({{"channel", 0}, {"plus10", false}, {"redirect", false}, {"x", 0}}));
    parameters.setDefault ("lfeCrossover", fields ({{"hz", lfeCrossoverHz}}));
}

bool SimInterfaceDevice::accepts (const DecodedRequest& decoded) const
{
    const auto& name = decoded.name;

    if (name == "setSignalState")
        return decoded["layout"] == "gen2";

    // This test and the next are opposites, in step with the records the constructor created.
    if (name == "setInputRouting")
        return !hasEightInputs();

    if (name == "setAesRouting8")
        return hasEightInputs();

    return isOneOf (name,
                    {"setLfeChannel", "setLfeCrossover120", "storeSettings", "factoryReset", "setPowerSavingDelay",
                     "requestNameText", "setIndication", "setBassManagementBypass", "setBassManagementBypassTk"});
}
} // namespace sim
