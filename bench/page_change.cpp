// A page's change handed to the controller thread until its first request reaches the bus, with a
// full network of 123 devices (sim/data/scenarios/full-network.json) on a zero-latency simulated
// bus and the controller thread running its 100 ms cycles: the median and the 99th percentile of
// the time from the post to the first frame, with the change posted while the thread waits for
// its next cycle and while a cycle runs (goal: within one cycle, 100 ms, at the 99th percentile);
// and the controller's snapshot made for the same network (goal: under 1 ms, so that making it
// after every command and cycle costs the view nothing).

#include "controller/AudioState.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The full network placed, its controller thread running, and a watch on the bus for the
    change's own frames (the bass-management bypass broadcasts, which no cycle sends). */
struct RunningNetwork
{
    RunningNetwork()
    {
        if (scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"))
                .failed())
            return;

        network = scenario.makeNetwork();
        simulated = std::make_unique<sim::SimulatedController> (network, scenario.makePowerMate());
        controller = simulated->controller.get();
        devices = sim::placeDiscoveredDevices (*controller);

        // The change's first frame, learnt once before the thread runs.
        const auto before = network->getReceivedFrames().size();
        controller->getAudio().sendBassBypassFrames();
        const auto frames = network->getReceivedFrames();

        if (frames.size() > before && frames[before].request.size() >= 2)
            changeOpcode = frames[before].request[1];

        network->setFrameObserver (
            [this] (const sim::SimNetwork::ReceivedFrame& frame)
            {
                const auto& r = frame.request;

                if (r.size() >= 2 && r[0] == 0xFF && r[1] == changeOpcode && waiting.exchange (false))
                {
                    arrived = Clock::now();
                    changeSeen.signal();
                }
                else if (r.size() >= 1 && r[0] != 0xFF && cycleWatched.exchange (false))
                {
                    cycleSeen.signal(); // a request to a device: a cycle runs now
                }
            });

        controller->startThread();
    }

    ~RunningNetwork()
    {
        if (controller != nullptr)
            controller->stop();

        if (network != nullptr)
            network->setFrameObserver ({});

        simulated.reset();
    }

    /** Posts the change and gives the time to its first frame, in ms. */
    double postAndWait()
    {
        changeSeen.reset();
        waiting = true;
        const auto posted = Clock::now();
        controller->runOnControllerThread ([this] { controller->getAudio().sendBassBypassFrames(); });
        changeSeen.wait (10000);
        return std::chrono::duration<double, std::milli> (arrived - posted).count();
    }

    sim::Scenario scenario;
    std::shared_ptr<sim::SimNetwork> network;
    std::unique_ptr<sim::SimulatedController> simulated;
    MainController* controller = nullptr;
    int devices = 0;
    uint8_t changeOpcode = 0;
    std::atomic<bool> waiting{false}, cycleWatched{false};
    juce::WaitableEvent changeSeen, cycleSeen;
    Clock::time_point arrived;
};

void reportPercentiles (benchmark::State& state, std::vector<double> latencies, int devices)
{
    std::sort (latencies.begin(), latencies.end());
    const auto at = [&latencies] (double share)
    { return latencies.empty() ? 0.0 : latencies[static_cast<size_t> (share * double (latencies.size() - 1))]; };
    state.counters["medianMs"] = at (0.5);
    state.counters["p99Ms"] = at (0.99);
    state.counters["goalP99Ms"] = 100;
    state.counters["devices"] = devices;
}

/** `duringCycle`: the change is posted when a cycle has sent its first request to a device. */
void measureLatency (benchmark::State& state, bool duringCycle)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    {
        RunningNetwork running;

        if (running.controller == nullptr || running.changeOpcode == 0)
        {
            state.SkipWithError ("the full-network scenario could not be loaded");
            juce::Logger::setCurrentLogger (nullptr);
            return;
        }

        std::vector<double> latencies;

        for (auto _ : state)
        {
            if (duringCycle)
            {
                state.PauseTiming();
                running.cycleSeen.reset();
                running.cycleWatched = true;
                running.cycleSeen.wait (10000);
                state.ResumeTiming();
            }

            latencies.push_back (running.postAndWait());
        }

        reportPercentiles (state, std::move (latencies), running.devices);
    }
    juce::Logger::setCurrentLogger (nullptr);
}

void BM_PageChangeToFirstFrameIdle (benchmark::State& state)
{
    measureLatency (state, false);
}

void BM_PageChangeToFirstFrameDuringACycle (benchmark::State& state)
{
    measureLatency (state, true);
}

void BM_SnapshotOf123Devices (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    {
        sim::Scenario scenario;

        if (scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"))
                .failed())
        {
            state.SkipWithError ("the full-network scenario could not be loaded");
            juce::Logger::setCurrentLogger (nullptr);
            return;
        }

        sim::SimulatedController simulated (scenario.makeNetwork(), scenario.makePowerMate());
        const int devices = sim::placeDiscoveredDevices (*simulated);

        for (auto _ : state)
            benchmark::DoNotOptimize (simulated->makeSnapshot());

        state.counters["devices"] = devices;
        state.counters["goalMs"] = 1;
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_PageChangeToFirstFrameIdle)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (BM_PageChangeToFirstFrameDuringACycle)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (BM_SnapshotOf123Devices)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
