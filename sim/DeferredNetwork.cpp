/*
 * Forwards the transport calls to a network made on demand. The lock covers the making and exit();
 * the other forwarded calls run after it is released.
 */
#include "sim/DeferredNetwork.h"

#include "sim/SimNetwork.h"

namespace sim
{
DeferredNetwork::DeferredNetwork (Factory factoryToUse) : factory (std::move (factoryToUse)) {}

DeferredNetwork::~DeferredNetwork() = default;

SimNetwork& DeferredNetwork::network()
{
    std::lock_guard<std::mutex> guard (lock);

    if (built == nullptr)
    {
        built = factory();
        // Drops whatever the factory captured; from here on built is set, so the factory is not
        // called again.
        factory = nullptr;
    }

    return *built;
}

bool DeferredNetwork::init()
{
    return network().init();
}

void DeferredNetwork::exit()
{
    // A network that was never made has nothing to release.
    std::lock_guard<std::mutex> guard (lock);

    if (built != nullptr)
        built->exit();
}

std::vector<HidDeviceInfo> DeferredNetwork::enumerate (uint16_t vendorId, uint16_t productId)
{
    return network().enumerate (vendorId, productId);
}

std::unique_ptr<HidDevice> DeferredNetwork::openPath (const juce::String& path)
{
    return network().openPath (path);
}
} // namespace sim
