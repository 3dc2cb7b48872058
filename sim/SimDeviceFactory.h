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

/** Makes the simulated device for a scenario entry: the personality of its model where there
    is one, else a plain SimDevice. */
namespace SimDeviceFactory
{
std::unique_ptr<SimDevice> make (const SimDeviceEntry& entry);
}
} // namespace sim
