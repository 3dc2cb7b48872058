// Importing the second cloud version's result ("toorv.json") for 100 monitors on a zero-latency
// simulated network: parse, import, pair delays, the levels file and the resend of every device.
// Reports the time per import (goal: under 100 ms of CPU), the refresh broadcasts each import
// sends (one per changed device; the two-way monitors' complete send carries one more of its own)
// and the level requests per device (its settings sent once: one).

#include "controller/CalibrationService.h"
#include "controller/ControllerInternals.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int speakerCount = 100;
constexpr uint32_t firstUniqueId = 0x200000;

struct Quiet final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The result document: one speaker object per device with a delay, a level and two filters. */
juce::String resultText()
{
    juce::String text ("{\"speaker\": [");

    for (int i = 0; i < speakerCount; ++i)
        text << (i > 0 ? ", " : "") << "{\"uid\": \"" << juce::String (firstUniqueId + static_cast<uint32_t> (i))
             << "\", \"delayrel\": " << (0.001 * (i % 7)) << ", \"levelcorrdb\": " << (-0.5 * (i % 9))
             << ", \"filter\": [{\"type\": \"PK\", \"fc\": 120.0, \"gain\": -3.0, \"q\": 4.0}, "
                "{\"type\": \"PK\", \"fc\": 850.0, \"gain\": -1.5, \"q\": 2.0}]}";

    return text + "]}";
}

void BM_ApplyCalibrationResults (benchmark::State& state)
{
    Quiet quiet;
    juce::Logger::setCurrentLogger (&quiet);
    auto network = std::make_shared<sim::SimNetwork>();

    sim::SimDeviceEntry entry;
    entry.identity.model = "Q201A";
    entry.identity.type = "2";
    entry.identity.generation = 2;
    entry.identity.nodeInfoText = "Q201A 2 0102 0104 0207";
    entry.identity.versionsText = "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0";
    entry.identity.personality = "gen2";
    entry.identity.filterRate = 48000;

    {
        sim::SimulatedController simulated (network);
        auto& controller = *simulated;

        for (int i = 0; i < speakerCount; ++i)
        {
            entry.uniqueId = firstUniqueId + static_cast<uint32_t> (i);
            network->addDevice (sim::SimDeviceFactory::make (entry));
        }

        for (int pass = 0; pass < 2; ++pass) // found, then identified and given their models
        {
            const ControllerOwner::Turn lock;
            controller.getEngine()->discoverNodes();
            ControllerInternals::setup (controller)->syncWithNetwork();
        }

        int calibrated = 0;
        for (auto* device : controller.copyDeviceList())
        {
            device->getModel()->setGroupOn (true); // found devices join the group when placed
            calibrated += CalibrationService::isCalibratedDevice (*device) ? 1 : 0;
        }

        const auto result = juce::File (controller.getCalibrationFolder()).getChildFile ("toorv.json");
        result.replaceWithText (resultText());
        double refreshes = 0.0, levelRequests = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            network->clearReceivedFrames();
            state.ResumeTiming();

            controller.applyCalibrationResults (result);

            state.PauseTiming();
            for (const auto& frame : network->getReceivedFrames())
            {
                const auto& r = frame.request;

                if (r.size() == 2 && r[0] == 0xFF && r[1] == KNetProtocol::Opcode::refresh)
                    refreshes += 1.0;
                else if (r.size() > 3 && r[1] == KNetProtocol::Opcode::dspParameter &&
                         r[2] == KNetProtocol::DspSub::gain && r[3] == 0x00)
                    levelRequests += 1.0; // the main level (selector 0)
            }
            state.ResumeTiming();
        }

        state.counters["calibratedDevices"] = calibrated;
        state.counters["refreshBroadcasts"] = benchmark::Counter (refreshes, benchmark::Counter::kAvgIterations);
        state.counters["levelRequestsPerDevice"] =
            benchmark::Counter (levelRequests / std::max (1, calibrated), benchmark::Counter::kAvgIterations);
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

BENCHMARK (BM_ApplyCalibrationResults)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
