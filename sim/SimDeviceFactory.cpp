#include "sim/SimDeviceFactory.h"

namespace sim::SimDeviceFactory
{
std::unique_ptr<SimDevice> make (const SimDeviceEntry& entry)
{
    // Personalities of the device models are chosen here by entry.identity.model as they are added.
    return std::make_unique<SimDevice> (entry.uniqueId, entry.identity, entry.address);
}
} // namespace sim::SimDeviceFactory
