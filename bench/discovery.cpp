// Discovery of 120 unaddressed simulated nodes: wall time, and HID reports written per node
// against the protocol's minimum (one query and one assignment per node).

#include "network/kvnKNetEngine.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int nodes = 120;
constexpr double minimumReportsPerNode = 2.0; // query + assignment, one report each

std::shared_ptr<sim::SimNetwork> makeNetwork()
{
    auto network = std::make_shared<sim::SimNetwork>();
    sim::SimDeviceIdentity identity;
    identity.model = "Q201A";
    identity.type = "2";
    identity.generation = 2;
    identity.nodeInfoText = "Q201A 2 0102 0104 0207";

    for (uint32_t id = 1; id <= nodes; ++id)
        network->addDevice (std::make_unique<sim::SimDevice> (0x100000 + id, identity));

    return network;
}

void BM_Discover120Nodes (benchmark::State& state)
{
    juce::Logger::setCurrentLogger (nullptr);
    sim::SimSleeper sleeper;
    double reportsPerNode = 0;
    int addressed = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto network = makeNetwork();
        kvnKNetEngine engine (network, sleeper, false);
        engine.getLink().connect();
        state.ResumeTiming();

        engine.discoverNodes();

        state.PauseTiming();
        addressed = 0;

        for (int a = kvnKNetEngine::firstDeviceAddress; a <= kvnKNetEngine::lastDeviceAddress; ++a)
            addressed += engine.getNodeId (a) != 0 ? 1 : 0;

        reportsPerNode = static_cast<double> (network->getReportsWritten()) / nodes;
        state.ResumeTiming();
    }

    state.counters["nodes_addressed"] = addressed;
    state.counters["reports_per_node"] = reportsPerNode;
    state.counters["minimum_reports_per_node"] = minimumReportsPerNode;
    state.counters["reports_over_minimum"] = reportsPerNode / minimumReportsPerNode;
}
} // namespace

// Logging one line per addressed node would measure the logger; it is left unset (debug output).
BENCHMARK (BM_Discover120Nodes)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
