// activateGroup on a group of 124 simulated devices (115 two-way monitors and a TK subwoofer with
// its eight channels) on a zero-latency network, pauses simulated: CPU time per activation (goal:
// at most 50 ms, so the USB wire dominates), requests per device against sendAllSettings alone,
// and requests sent twice to one device within one activation (goal: none; the TK subwoofer's nine
// records share one address and are counted apart).

#include "controller/ControllerInternals.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

#include <set>

namespace
{
constexpr int monitors = 115;
constexpr int expectedDevices = monitors + 1 + 8;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void addDevice (sim::SimNetwork& network, const sim::SimCatalogue& catalogue, const juce::String& model, uint32_t id)
{
    sim::SimDeviceEntry entry;
    entry.uniqueId = id;
    entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
    network.addDevice (sim::SimDeviceFactory::make (entry));
}

/** Requests that repeat one sent before within the log (broadcasts apart), counted apart for the
    address the TK subwoofer shares with its eight channel records (each record is one device of
    the group and gets its own requests) and for every other address. */
void countRepeatedRequests (const std::vector<sim::SimNetwork::ReceivedFrame>& frames, int sharedAddress,
                            int& repeatedAtShared, int& repeatedElsewhere)
{
    std::set<std::vector<uint8_t>> seen;

    for (const auto& frame : frames)
    {
        if (frame.request.empty() || frame.request[0] == 0xFF || seen.insert (frame.request).second)
            continue;

        if (frame.request[0] == sharedAddress)
            ++repeatedAtShared;
        else
            ++repeatedElsewhere;
    }
}

void BM_ActivateGroupOf124 (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto network = std::make_shared<sim::SimNetwork>();

    sim::SimCatalogue catalogue;
    catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

    for (uint32_t id = 1; id <= monitors; ++id)
        addDevice (*network, catalogue, "Q201A", 0x100000 + id);

    addDevice (*network, catalogue, "RAZ503I", 0x200000);

    {
        sim::SimulatedController simulated (network);
        auto& controller = *simulated;
        auto& setup = *ControllerInternals::setup (controller);
        double sendAllPerDevice = 0;
        {
            const ControllerOwner::Turn lock;
            controller.getEngine()->discoverNodes();
            setup.syncWithNetwork();
            controller.getAdapterNode()->refresh (true);

            // Every device on a cell of its own, ring by ring (ring r has 6r cells), in the group.
            int ring = 0, index = 0;

            for (int i = 0; i < setup.getNumDevices(); ++i)
            {
                auto* device = setup.getDevice (i);
                device->getPlacementLabel (ring, index, 1, false);
                device->getModel()->setGroupOn (true);

                if (++index >= (ring == 0 ? 1 : 6 * ring))
                {
                    ++ring;
                    index = 0;
                }
            }

            const auto before = network->getReceivedFrames().size();
            for (int i = 0; i < setup.getNumDevices(); ++i)
                setup.getDevice (i)->getModel()->sendAllSettings();
            sendAllPerDevice = double (network->getReceivedFrames().size() - before) / setup.getNumDevices();
        }
        controller.setVolume (-30.0f, false);

        int tkAddress = 0;
        for (int i = 0; i < setup.getNumDevices(); ++i)
            if (setup.getDevice (i)->getModelName() == "RAZ503I")
                tkAddress = setup.getDevice (i)->getAddress();

        double requests = 0;
        int repeatedAtTk = 0, repeated = 0;
        int activations = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            network->clearReceivedFrames();
            state.ResumeTiming();

            controller.activateGroup (1, false);
            simulated.runCommands();

            state.PauseTiming();
            const auto frames = network->getReceivedFrames();
            requests += double (frames.size());
            countRepeatedRequests (frames, tkAddress, repeatedAtTk, repeated);
            ++activations;
            state.ResumeTiming();
        }

        const int devices = setup.getNumDevices();
        state.counters["devices"] = devices;
        state.counters["devicesExpected"] = expectedDevices;
        state.counters["requestsPerDevice"] = activations > 0 ? requests / activations / devices : 0.0;
        state.counters["sendAllSettingsPerDevice"] = sendAllPerDevice;
        state.counters["repeatedRequestsPerActivation"] = activations > 0 ? double (repeated) / activations : 0.0;
        state.counters["repeatedAtTkAddressPerActivation"] =
            activations > 0 ? double (repeatedAtTk) / activations : 0.0;
        state.counters["goalMs"] = 50;
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_ActivateGroupOf124)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_MAIN();
