// Device model requests.
//   build/bench_model_requests --benchmark_format=json
// filterRequestFromSection: a graph section turned into a second-generation filter request and
//   framed; ns per request, and "allocations_per_request", which must read 0.
// sendAllSettingsTwowayGen2, sendAllSettingsThreewayGen2: one two-way (27 requests) or three-way
//   monitor (28 requests) resends everything against the simulated network; time per call, requests
//   the network received and HID reports written per call.

#include "devices/models/ThreewayGen2.h"
#include "devices/models/TwowayGen2.h"

#include <benchmark/benchmark.h>

#include "common/BuildAndFrame.h"
#include "common/SimulatedModel.h"

namespace
{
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
                          Gen2FilterBank::buildFilterRequest (t, SimulatedModel::deviceAddress, 4 + (step & 15),
                                                              *coefficients);
                      });
}

template <typename Model> void sendAllSettingsOf (benchmark::State& state, const char* modelNumber)
{
    SimulatedModel simulated (modelNumber);
    Model model;
    simulated.connect (model);

    for (int i = 0; i < 16; ++i)
    {
        float f = 100.0f + 100.0f * i, g = -3.0f, q = 2.0f;
        model.setNotch (i, f, g, q, false);
    }

    simulated.run (state, [&model] { model.sendAllSettings(); });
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
