#include "sim/SimDeviceFactory.h"

namespace sim::SimDeviceFactory
{
std::unique_ptr<SimDevice> make (const SimDeviceSpec& spec)
{
    // Personalities of the device models are chosen here by spec.identity.model as they are added.
    return std::make_unique<SimDevice> (spec.uniqueId, spec.identity, spec.address);
}
} // namespace sim::SimDeviceFactory
