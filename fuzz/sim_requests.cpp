// Feeds arbitrary request frames (address, opcode, payload) to the simulated devices of every
// protocol family, to the request decoder and to the adapter's paired-routing unwrapper: nothing
// may read past the request, and every number the decoder computes must be finite.
//   build-asan/fuzz_sim_requests fuzz/corpus/sim_requests -max_total_time=20

#include "sim/RequestDecoder.h"
#include "sim/SimGen1Device.h"
#include "sim/SimGen2Device.h"
#include "sim/SimInterfaceDevice.h"
#include "sim/SimPairRouting.h"
#include "sim/SimSubwooferGen1Device.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
class SilentLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

sim::SimDeviceIdentity identity (const char* model, const char* type, const char* personality)
{
    sim::SimDeviceIdentity id;
    id.model = model;
    id.type = type;
    id.personality = personality;
    id.notches = 6;
    id.revised = true;
    id.inputs = 8;
    id.storedSwitch = {0, 0x80};
    return id;
}

std::vector<std::unique_ptr<sim::SimDevice>> makeDevices()
{
    std::vector<std::unique_ptr<sim::SimDevice>> devices;
    devices.push_back (std::make_unique<sim::SimGen2Device> (1, identity ("Q401A", "1", "gen2"), 5));
    devices.push_back (std::make_unique<sim::SimGen2Device> (2, identity ("Q207B", "3", "gen2"), 5));
    devices.push_back (std::make_unique<sim::SimGen2Device> (3, identity ("R602A", "4", "wooferExtension"), 5));
    devices.push_back (std::make_unique<sim::SimGen1Device> (4, identity ("Q607A", "3", "gen1"), 5));
    devices.push_back (std::make_unique<sim::SimSubwooferGen1Device> (5, identity ("RAZ503I", "1", "tkSubwoofer"), 5));
    devices.push_back (std::make_unique<sim::SimInterfaceDevice> (6, identity ("Q901B", "9", "interface"), 5));
    return devices;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SilentLogger logger;
    static auto devices = makeDevices();
    juce::Logger::setCurrentLogger (&logger);

    if (size < 2)
        return 0;

    sim::SimRequest request;
    request.address = data[0];
    request.opcode = data[1];
    request.payload.assign (data + 2, data + size);

    const auto decoded = sim::RequestDecoder::decode (request);

    // Filter coefficients are reported as they travelled (a garbled float is the test's evidence);
    // every value the decoder computes must be finite.
    for (const auto& field : decoded.fields)
        if (field.value.isDouble() && decoded.name != "setBiquad" && !std::isfinite (static_cast<double> (field.value)))
            std::abort();

    const auto unwrapped = sim::SimPairRouting::unwrap (request);

    for (const auto& part : unwrapped.parts)
        sim::RequestDecoder::decode (part.request);

    for (auto& device : devices)
    {
        sim::ReplyFault fault = sim::ReplyFault::none;
        device->receive (request, 1, fault);
        device->clearRequestLog();
    }

    return 0;
}
