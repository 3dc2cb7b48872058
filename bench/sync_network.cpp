// syncWithNetwork binding 123 returning devices on a zero-latency simulated network (pauses
// simulated): CPU time per sync, and requests per device against those of sendAllSettings alone.

#include "controller/ControllerInternals.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int devices = 123;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void BM_SyncReturningDevices (benchmark::State& state)
{
    Quiet quiet;
    // The logger is held by pointer, so it is reset at the end before quiet goes out of scope. The
    // inner block destroys the controller earlier, while the quiet logger is still in place.
    juce::Logger::setCurrentLogger (&quiet);
    auto network = std::make_shared<sim::SimNetwork>();
    sim::SimDeviceIdentity identity;
    identity.model = "Q201A";
    identity.type = "2";
    identity.generation = 2;
    identity.nodeInfoText = "Q201A 2 0102 0104 0207";
    identity.versionsText = "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0";

    // Gives the devices distinct ids from 0x100001 to 0x10007B.
    for (uint32_t id = 1; id <= devices; ++id)
        network->addDevice (std::make_unique<sim::SimDevice> (0x100000 + id, identity));

    {
        sim::SimulatedController simulated (network);
        auto& controller = *simulated;
        auto& setup = *ControllerInternals::setup (controller);
        const ControllerOwner::Turn lock;
        controller.getEngine()->discoverNodes();
        // This first sync is not timed. It makes the devices known, so that the timed ones below
        // meet returning devices.
        setup.syncWithNetwork();

        // Requests of sendAllSettings alone, for comparison.
        auto before = network->getReceivedFrames().size();
        for (int i = 0; i < setup.getNumDevices(); ++i)
            setup.getDevice (i)->getModel()->sendAllSettings();
        // The log is not cleared here, so the frames received before are subtracted.
        const double sendAllPerDevice = double (network->getReceivedFrames().size() - before) / devices;

        double syncRequests = 0;
        int syncs = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            // Every device is set offline again with the clock stopped; otherwise later passes
            // would sync devices that are already online.
            for (int i = 0; i < setup.getNumDevices(); ++i)
                setup.getDevice (i)->setOnline (false);
            // Emptied before each sync, so that the size read afterwards counts that sync alone.
            network->clearReceivedFrames();
            state.ResumeTiming();

            setup.syncWithNetwork();

            state.PauseTiming();
            syncRequests += double (network->getReceivedFrames().size());
            ++syncs;
            state.ResumeTiming();
        }

        // The mean over syncs, then over devices: 6,150 frames in 5 syncs would give 1,230 a sync
        // and 10 a device.
        state.counters["requestsPerDevice"] = syncs > 0 ? syncRequests / syncs / devices : 0.0;
        state.counters["sendAllSettingsPerDevice"] = sendAllPerDevice;
        state.counters["devices"] = setup.getNumDevices();
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_SyncReturningDevices)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_MAIN();
