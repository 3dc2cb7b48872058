/*
 * Picks the simulated device class for a scenario entry by comparing its personality string, and
 * hands the new object over to the caller. Each branch passes on the same unique id, identity and
 * address. A name that matches no branch still yields a bare device, so make() never returns null.
 */
#include "sim/SimDeviceFactory.h"

#include "sim/SimGen1Device.h"
#include "sim/SimGen2Device.h"
#include "sim/SimInterfaceDevice.h"
#include "sim/SimSubwooferGen1Device.h"

namespace sim::SimDeviceFactory
{
std::unique_ptr<SimDevice> make (const SimDeviceEntry& entry)
{
    const auto& personality = entry.identity.personality;

    if (personality == "gen2" || personality == "wooferExtension")
        return std::make_unique<SimGen2Device> (entry.uniqueId, entry.identity, entry.address);

    if (personality == "gen1")
        return std::make_unique<SimGen1Device> (entry.uniqueId, entry.identity, entry.address);

    if (personality == "gen1Subwoofer" || personality == "tkSubwoofer")
        return std::make_unique<SimSubwooferGen1Device> (entry.uniqueId, entry.identity, entry.address);

    if (personality == "interface")
        return std::make_unique<SimInterfaceDevice> (entry.uniqueId, entry.identity, entry.address);

    // An empty personality is a normal case and gives no message.
    if (personality.isNotEmpty())
        juce::Logger::writeToLog ("Simulated device " + entry.identity.model + ": unknown personality \"" +
                                  personality + "\"; it knows only the engine's requests");

    return std::make_unique<SimDevice> (entry.uniqueId, entry.identity, entry.address);
}

bool isKnownPersonality (const juce::String& personality)
{
    // Repeats the names that make() compares, exactly and with case, so a personality added there
    // must be added here too.
    return personality.isEmpty() || personality == "gen2" || personality == "wooferExtension" ||
           personality == "gen1" || personality == "gen1Subwoofer" || personality == "tkSubwoofer" ||
           personality == "interface";
}
} // namespace sim::SimDeviceFactory
