#pragma once

#include "sim/SimDevice.h"

#include <memory>

namespace sim
{
/** One device entry of a scenario, with its identity looked up in the catalogue. */
struct SimDeviceEntry
{
    uint32_t uniqueId = 0;
    int address = 0; // 0: the device waits for discovery
    SimDeviceIdentity identity;
};

/** Makes the simulated device for a scenario entry, by the personality its catalogue entry names:
    "gen2" and "wooferExtension" -> SimGen2Device, "gen1" -> SimGen1Device, "gen1Subwoofer" and
    "tkSubwoofer" -> SimSubwooferGen1Device, "interface" -> SimInterfaceDevice; none (or one this
    simulator does not know, which is logged) -> a bare SimDevice. */
namespace SimDeviceFactory
{
std::unique_ptr<SimDevice> make (const SimDeviceEntry& entry);

/** Whether a catalogue may name this personality (empty: a bare device). */
bool isKnownPersonality (const juce::String& personality);
} // namespace SimDeviceFactory
} // namespace sim
