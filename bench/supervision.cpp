// One supervision cycle on a zero-latency simulated network of 123 devices (every device address)
// and the adapter, pauses simulated: the plain cycles 1 to 4 (adapter ping and events) and the
// fifth (discovery, reconciliation, status of every device) apart. Goal: under 1 ms of CPU per
// cycle, 1 % of the 100 ms period. Counters: the frames a cycle sends ("frames") against the least
// it could ("minimumFrames": one ping per node, one discovery query, one level broadcast).

#include "controller/Supervision.h"
#include "controller/ControllerInternals.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int devices = kvnKNetEngine::lastDeviceAddress - kvnKNetEngine::firstDeviceAddress + 1;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** A controller whose devices were all discovered and joined. */
struct Network
{
    Network()
    {
        juce::Logger::setCurrentLogger (&quiet);
        sim::SimDeviceIdentity identity;
        identity.model = "Q202A";
        identity.type = "2";
        identity.generation = 2;
        identity.nodeInfoText = "Q202A 2 0102 0104 0207";
        identity.versionsText = "TYPE-2;MODEL-Q202A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0";

        for (uint32_t id = 1; id <= static_cast<uint32_t> (devices); ++id)
            network->addDevice (std::make_unique<sim::SimDevice> (0x100000 + id, identity));

        simulated = std::make_unique<sim::SimulatedController> (network, nullptr, "orv-bench-supervision");
        controller = simulated->controller.get();

        for (int fifth = 0; fifth < 2; ++fifth)
            untilFifth();
    }

    ~Network()
    {
        simulated.reset();
        juce::Logger::setCurrentLogger (nullptr);
    }

    void untilFifth()
    {
        do
            controller->supervise();
        while (controller->getSupervision().getSupervisionCycle() != 0);
    }

    Quiet quiet;
    std::shared_ptr<sim::SimNetwork> network = std::make_shared<sim::SimNetwork>();
    std::unique_ptr<sim::SimulatedController> simulated;
    MainController* controller = nullptr;
};

void BM_SupervisionPlainCycle (benchmark::State& state)
{
    Network n;
    double frames = 0;
    int cycles = 0;

    for (auto _ : state)
    {
        if (n.controller->getSupervision().getSupervisionCycle() == Supervision::discoveryCycle - 1)
        {
            state.PauseTiming();
            n.controller->supervise(); // the fifth is measured on its own
            state.ResumeTiming();
        }

        state.PauseTiming();
        n.network->clearReceivedFrames();
        state.ResumeTiming();

        n.controller->supervise();

        state.PauseTiming();
        frames += static_cast<double> (n.network->getReceivedFrames().size());
        ++cycles;
        state.ResumeTiming();
    }

    state.counters["frames"] = cycles > 0 ? frames / cycles : 0.0;
    state.counters["minimumFrames"] = 1; // the adapter's ping
}

void BM_SupervisionFifthCycle (benchmark::State& state)
{
    Network n;
    double frames = 0;
    int cycles = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        while (n.controller->getSupervision().getSupervisionCycle() != Supervision::discoveryCycle - 1)
            n.controller->supervise();

        n.network->clearReceivedFrames();
        state.ResumeTiming();

        n.controller->supervise();

        state.PauseTiming();
        frames += static_cast<double> (n.network->getReceivedFrames().size());
        ++cycles;
        state.ResumeTiming();
    }

    state.counters["frames"] = cycles > 0 ? frames / cycles : 0.0;
    state.counters["minimumFrames"] = devices + 3; // a ping per node and the adapter, the query, the level
    state.counters["devices"] = static_cast<double> (ControllerInternals::setup (*n.controller)->getNumDevices());
}
} // namespace

BENCHMARK (BM_SupervisionPlainCycle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SupervisionFifthCycle)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
