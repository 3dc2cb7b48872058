// The group summary and the group settings page on a group of 123 placed monitors, on a
// zero-latency simulated network.
//   build/bench_group_settings --benchmark_format=json
// BM_BuildSummaryText: the summary panel's text from the controller's snapshot (the group's values
//   and the devices that offer extended phase linearity) (goal: under 1 ms).
// BM_SensitivityStep: one step of the sensitivity slider: the group's and every member's
//   sensitivity, each member's stored level sent again, until the last HID report is handed to the
//   transport (goal: under 16.7 ms, one frame of the display); "reportsPerStep" counts the reports.

#include "common/SimulatedGroup.h"
#include "controller/ControllerSnapshot.h"
#include "controller/GroupSettingsOperations.h"
#include "layout/GroupPresetSummary.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int groupDevices = 123; // every device address of the bus

void BM_BuildSummaryText (benchmark::State& state)
{
    SimulatedGroup group (groupDevices);
    const auto snapshot = group.controller->makeSnapshot();
    const auto values = GroupSettingsOperations::read (snapshot);

    for (auto _ : state)
    {
        GroupPresetInfo::SummaryInput input;
        input.setupName = "Studio.tyr";
        input.groupName = values.name;
        input.roomLength = values.roomLength;
        input.roomWidth = values.roomWidth;
        input.roomHeight = values.roomHeight;
        input.group = GroupPresetInfo::summarise (snapshot.activeGroup(), snapshot.devices);
        input.description = values.description;
        auto text = GroupPresetInfo::buildSummaryText (input);
        benchmark::DoNotOptimize (text);
    }

    state.counters["devices"] = static_cast<double> (snapshot.devices.size());
    state.counters["goalMs"] = 1;
}
BENCHMARK (BM_BuildSummaryText)->Unit (benchmark::kMicrosecond);

void BM_SensitivityStep (benchmark::State& state)
{
    SimulatedGroup group (groupDevices);
    auto& settings = group.controller->getGroupSettings();
    const auto before = group.network->getReceivedFrames().size();
    float sensitivity = -20.0f;

    for (auto _ : state)
    {
        sensitivity = sensitivity < -20.0f ? -19.9f : -20.1f; // one slider step either way
        settings.setSensitivity (sensitivity);
    }

    const auto reports = group.network->getReceivedFrames().size() - before;
    state.counters["reportsPerStep"] =
        static_cast<double> (reports) / static_cast<double> (juce::jmax<int64_t> (1, state.iterations()));
    state.counters["goalMs"] = 16.7;
}
BENCHMARK (BM_SensitivityStep)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
