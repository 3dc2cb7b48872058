// One phase alignment sweep (25 trial phases of one subwoofer against its monitor) on a zero-latency
// simulated network in a listening room, every pause skipped: the CPU time of the run's own work
// (goal: under 25 ms, against the 62.5 s the sweep waits for the room to settle), the requests it
// sends, and whether it found the room's hidden phase.

#include "calibration/SyncTuneRun.h"
#include "controller/ControllerInternals.h"
#include "controller/ControllerPhaseAlignmentTarget.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr uint32_t subId = 0x402A01, monitorId = 0x201A01;
constexpr int hiddenPhase = 90;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The run's pauses skipped; each lets the controller supervise once (the microphone's level). */
class SupervisingProgress final : public CalibrationJobProgress
{
public:
    explicit SupervisingProgress (MainController& c) : controller (c) {}
    bool shouldStop() const override { return false; }
    void setProgress (double) override {}
    void setStatus (const juce::String&) override {}
    bool wait (int) override
    {
        controller.supervise();
        return true;
    }

private:
    MainController& controller;
};

void addDevice (sim::SimNetwork& network, const sim::SimCatalogue& catalogue, const juce::String& model, uint32_t id)
{
    sim::SimDeviceEntry entry;
    entry.uniqueId = id;
    entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
    network.addDevice (sim::SimDeviceFactory::make (entry));
}

void BM_SyncTuneSweep (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto network = std::make_shared<sim::SimNetwork>();
    network->getAdapter().setSoftwareVersion (2705);
    auto room = std::make_shared<sim::SimListeningRoom>();
    room->setPhaseOffset (subId, hiddenPhase);
    network->setListeningRoom (room);

    sim::SimCatalogue catalogue;
    catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
    addDevice (*network, catalogue, "Q402A", subId);
    addDevice (*network, catalogue, "Q201A", monitorId);
    network->findDevice (monitorId)->setDspSoftwareVersion (1676); // stores the phase turned by half a cycle

    {
        sim::SimulatedController simulated (network);
        auto& controller = *simulated;
        auto& setup = *ControllerInternals::setup (controller);
        KNetDevice* sub = nullptr;
        {
            const ControllerOwner::Turn lock;
            controller.getEngine()->discoverNodes();
            setup.syncWithNetwork();
            controller.getAdapterNode()->refresh (true);

            for (int i = 0; i < setup.getNumDevices(); ++i)
            {
                auto* device = setup.getDevice (i);
                device->getPlacementLabel (1, i, 1, false);
                device->getModel()->setGroupOn (true);

                if (device->getSerialNumber() == subId)
                    sub = device;
            }

            for (int i = 0; i < setup.getNumDevices(); ++i)
                if (setup.getDevice (i) != sub)
                    sub->getModel()->setPhaseCalibratedWith (setup.getDevice (i)->getDisplayModelName());
        }

        double requests = 0;
        int runs = 0, found = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            network->clearReceivedFrames();
            ControllerPhaseAlignmentTarget target (controller);
            SupervisingProgress progress (controller);
            SyncTuneRun run (target);
            state.ResumeTiming();

            run.run (progress);

            state.PauseTiming();
            requests += double (network->getReceivedFrames().size());
            int phase = 0;
            sub->getModel()->getPhase (phase);
            found += phase == hiddenPhase ? 1 : 0;
            ++runs;
            state.ResumeTiming();
        }

        state.counters["requestsPerSweep"] = runs > 0 ? requests / runs : 0.0;
        state.counters["hiddenPhaseFound"] = runs > 0 ? double (found) / runs : 0.0;
        state.counters["goalMs"] = 25;
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_SyncTuneSweep)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_MAIN();
