// Device model requests.
//   build/bench_model_requests --benchmark_format=json
// filterRequestFromSection: a graph section turned into a second-generation filter request and
//   framed; ns per request, and "allocations_per_request", which must read 0.
// sendAllSettingsTwowayGen2, sendAllSettingsThreewayGen2: one two-way (27 requests) or three-way
//   monitor (28 requests) resends everything against the simulated network; time per call, requests
//   the network received and HID reports written per call.

#include "devices/models/ThreewayGen2.h"
#include "devices/models/TwowayGen2.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include "common/BuildAndFrame.h"

namespace
{
constexpr uint32_t deviceId = 0x10A001;
constexpr int deviceAddress = 7;

void filterRequestFromSection (benchmark::State& state)
{
    FilterSection section = FilterKinds::makeGraphSection (FilterKind::notch, 0, 1000.0, -6.0, 2.0, 48000.0);

    runBuildAndFrame (state,
                      [&section] (KNetTransaction& t, int step)
                      {
                          // The section changes a little per request so that nothing is folded away.
                          section.frequency = 1000.0 + (step & 255);
                          const auto coefficients =
                              Gen2FilterBank::computeWireCoefficients (section, Gen2FilterBank::ShelfSlope::plain);
                          Gen2FilterBank::buildFilterRequest (t, deviceAddress, 4 + (step & 15), *coefficients);
                      });
}

template <typename Model> void sendAllSettingsOf (benchmark::State& state, const char* modelNumber)
{
    juce::Logger::setCurrentLogger (nullptr);
    sim::SimSleeper sleeper;
    auto network = std::make_shared<sim::SimNetwork>();
    // The model as the catalogue describes it, with its second-generation personality.
    sim::SimCatalogue catalogue;
    catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
    sim::SimDeviceEntry entry;
    entry.uniqueId = deviceId;
    entry.address = deviceAddress;
    entry.identity = catalogue.find (modelNumber).value_or (sim::SimDeviceIdentity{});
    auto& device = network->addDevice (sim::SimDeviceFactory::make (entry));

    kvnKNetEngine engine (network, sleeper, false);
    engine.getLink().connect();
    engine.setNodeId (deviceAddress, deviceId);

    Model model;
    model.setEngine (&engine);
    model.setSerialNumber (deviceId);
    model.setAddress (deviceAddress);

    for (int i = 0; i < 16; ++i)
    {
        float f = 100.0f + 100.0f * i, g = -3.0f, q = 2.0f;
        model.setNotch (i, f, g, q, false);
    }

    network->clearReceivedFrames();
    device.clearRequestLog();
    long long requests = 0;
    const int reportsBefore = network->getReportsWritten();

    for (auto _ : state)
    {
        model.sendAllSettings();

        state.PauseTiming();
        requests += static_cast<long long> (network->getReceivedFrames().size());
        network->clearReceivedFrames();
        device.clearRequestLog();
        state.ResumeTiming();
    }

    const auto calls = static_cast<double> (state.iterations());
    state.counters["requests_per_call"] = static_cast<double> (requests) / calls;
    state.counters["hid_reports_per_call"] = (network->getReportsWritten() - reportsBefore) / calls;
    state.SetItemsProcessed (state.iterations());
}

void sendAllSettingsTwowayGen2 (benchmark::State& state)
{
    sendAllSettingsOf<TwowayGen2> (state, "Q201A");
}

void sendAllSettingsThreewayGen2 (benchmark::State& state)
{
    sendAllSettingsOf<ThreewayGen2> (state, "Q207B");
}
} // namespace

BENCHMARK (filterRequestFromSection);
BENCHMARK (sendAllSettingsTwowayGen2)->Unit (benchmark::kMicrosecond);
BENCHMARK (sendAllSettingsThreewayGen2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
