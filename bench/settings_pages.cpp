// The store page's sequence and the information panel's tick. The store of 30 in-group simulated
// devices with the Stored-switch count after it, on a zero-latency network with the pauses recorded,
// not slept: its own time against the floor of its fixed pauses (2 x 30 x 50 ms and 100 ms per
// device with a switch; goal: under 5 % above the floor). One tick of the information panel on the
// message thread: the live rows from the latest snapshot and the Stored-switch read handed to its
// worker (goal: under 1 ms, 0.2 % of its 500 ms period).

#include "controller/DeviceOperations.h"
#include "controller/SnapshotPublisher.h"
#include "settings/ui/DeviceControlComponent.h"

#include <benchmark/benchmark.h>

#include "common/SimulatedGroup.h"

#include <chrono>

namespace
{
constexpr int storedDevices = 30;

void BM_StoreSequence30Devices (benchmark::State& state)
{
    SimulatedGroup group (storedDevices);
    auto& devices = group.controller->getDevices();
    double ownMs = 0.0, pauseMs = 0.0;

    for (auto _ : state)
    {
        group.sleeper->reset();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (devices.storeSettingsToDevices());
        benchmark::DoNotOptimize (devices.countStoredSwitchOff());
        ownMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        pauseMs += static_cast<double> (group.sleeper->getElapsedMs());
    }

    state.counters["pauseFloorMs"] = pauseMs / static_cast<double> (state.iterations());
    state.counters["ownMs"] = ownMs / static_cast<double> (state.iterations());
    state.counters["aboveFloorPercent"] = pauseMs > 0.0 ? 100.0 * ownMs / pauseMs : 0.0;
    state.counters["goalAboveFloorPercent"] = 5.0;
}

void BM_InfoPanelTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SimulatedGroup group (storedDevices);
    SnapshotPublisher snapshots (*group.controller);
    const auto now = snapshots.get();
    DeviceControlComponent::Services services;
    services.controller = group.controller;
    services.snapshots = &snapshots;
    DeviceControlComponent panel (services, now->devices.back(), nullptr);

    for (auto _ : state)
    {
        panel.timerCallback(); // the read already under way is not asked again
    }

    panel.getStoredSwitchReader().waitUntilIdle (5000);
    state.counters["goalUs"] = 1000.0;
}
} // namespace

BENCHMARK (BM_StoreSequence30Devices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InfoPanelTick)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
