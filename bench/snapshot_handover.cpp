// The controller's snapshot with a full network of 123 devices and the adapter (124 nodes,
// sim/data/scenarios/full-network.json): made on the controller thread and handed over
// (SnapshotHandover::remake), then taken by a page's refresh on the message thread
// (SnapshotPublisher::refresh, which no longer makes it). Goal: under 1 ms. Side by side with the
// making alone (what the message thread did before under the state lock): the hand-over adds
// nearly nothing (goal ratio 1.1).

#include "common/PlacedFullNetwork.h"
#include "common/Ratio.h"
#include "controller/ControllerInternals.h"
#include "controller/SnapshotHandover.h"
#include "controller/SnapshotPublisher.h"

#include <benchmark/benchmark.h>

namespace
{
/** Nothing logged while it lives. */
struct QuietLog
{
    struct Quiet final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    QuietLog() { juce::Logger::setCurrentLogger (&quiet); }
    ~QuietLog() { juce::Logger::setCurrentLogger (nullptr); }

    Quiet quiet;
};

/** The full network, nothing logged while it is made, runs and goes. */
struct FullNetwork
{
    QuietLog log;
    PlacedFullNetwork network;
    MainController* const controller = network.controller;
};

void BM_SnapshotMadeAndHandedOver124Nodes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    FullNetwork network;

    if (network.controller == nullptr)
    {
        state.SkipWithError ("the full-network scenario could not be loaded");
        return;
    }

    auto& controller = *network.controller;
    auto& handover = controller.getSnapshotHandover();
    handover.remake();

    // The page's side as while the controller thread runs: the newest handed over, never made here.
    SnapshotPublisher::Source source = SnapshotPublisher::sourceOf (controller);
    source.handedOver = [&handover] { return handover.newest(); };
    SnapshotPublisher publisher (source);

    Ratio::measure (
        state,
        [&]
        {
            handover.remake(); // the controller thread
            publisher.refresh (SnapshotPublisher::periodicRefresh);
            benchmark::DoNotOptimize (publisher.snapshot().devices.size());
        },
        [&]
        {
            const auto made = controller.makeSnapshot();
            benchmark::DoNotOptimize (made.devices.size());
        },
        1.1);

    state.counters["devices"] = static_cast<double> (ControllerInternals::setup (controller)->getNumDevices());
    state.counters["snapshotDevices"] = static_cast<double> (publisher.snapshot().devices.size());
    state.counters["goal_ms"] = 1.0;
}
} // namespace

BENCHMARK (BM_SnapshotMadeAndHandedOver124Nodes)->UseManualTime()->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
