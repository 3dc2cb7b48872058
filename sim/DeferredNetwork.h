#pragma once

#include "network/HidTransport.h"

#include <functional>
#include <memory>
#include <mutex>

namespace sim
{
class SimNetwork;

/** A simulated network that is built when it is first used: the program's window does not wait
    for a network of a hundred devices to be made, since nothing looks for the adapter before the
    window is up. Every call goes to the network, built by the first one from any thread. */
class DeferredNetwork final : public HidTransport
{
public:
    using Factory = std::function<std::shared_ptr<SimNetwork>()>;

    explicit DeferredNetwork (Factory factory);
    ~DeferredNetwork() override;

    bool init() override;
    void exit() override;
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> openPath (const juce::String& path) override;

    /** The network, built now when it was not yet. */
    SimNetwork& network();

private:
    std::mutex lock;
    Factory factory;
    std::shared_ptr<SimNetwork> built;
};
} // namespace sim
