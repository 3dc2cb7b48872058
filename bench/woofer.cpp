// Woofer extension.
//   build/bench_woofer --benchmark_format=json
// sendAllSettingsWooferExtension: one woofer extension (R601A) resends everything against the
//   simulated network: time per call, "requests_per_call" (68), "hid_reports_per_call" and
//   "hid_reports_per_request". The 40 ms pause goes to the simulated clock.
// applyModePresets: a mode's presets filled in and sent (58 requests), cycling through modes 0 to
//   4; the same counters.
// applyModePresetsOffline: the same without a device: what filling the sets costs.

#include "devices/models/WooferExtensionGen2.h"

#include <benchmark/benchmark.h>

#include "common/SimulatedModel.h"

namespace
{
constexpr int numModes = 5; // 0 to 4

void sendAllSettingsWooferExtension (benchmark::State& state)
{
    SimulatedModel simulated ("R601A");
    WooferExtensionGen2 model;
    simulated.connect (model);

    for (int i = 0; i < WooferExtensionGen2::numNotches; ++i)
    {
        float f = 30.0f + 10.0f * i, g = -3.0f, q = 2.0f;
        model.setNotch (i, f, g, q, false);
    }

    simulated.run (state, [&model] { model.sendAllSettings(); });
}

void applyModePresets (benchmark::State& state)
{
    SimulatedModel simulated ("R601A");
    WooferExtensionGen2 model;
    simulated.connect (model);
    int mode = 0;

    simulated.run (state, [&model, &mode] { model.applyModePresets (mode++ % numModes); });
}

void applyModePresetsOffline (benchmark::State& state)
{
    WooferExtensionGen2 model;
    int mode = 0;

    for (auto _ : state)
    {
        model.applyModePresets (mode++ % numModes);
        benchmark::DoNotOptimize (model.getSet (WooferExtensionGen2::Set::bw).sections[6].b[0]);
    }

    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (sendAllSettingsWooferExtension)->Unit (benchmark::kMicrosecond);
BENCHMARK (applyModePresets)->Unit (benchmark::kMicrosecond);
BENCHMARK (applyModePresetsOffline);

BENCHMARK_MAIN();
