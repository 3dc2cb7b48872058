#pragma once

#include "devices/DeviceModel.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <benchmark/benchmark.h>

#include <memory>

/** One catalogue device with its personality on a simulated network, online at its address for
    the models a benchmark connects to it; waits go to a simulated clock. */
class SimulatedModel
{
public:
    static constexpr uint32_t deviceId = 0x10A001;
    static constexpr int deviceAddress = 7;

    explicit SimulatedModel (const juce::String& modelNumber)
    {
        juce::Logger::setCurrentLogger (nullptr);
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        sim::SimDeviceEntry entry;
        entry.uniqueId = deviceId;
        entry.address = deviceAddress;
        entry.identity = catalogue.find (modelNumber).value_or (sim::SimDeviceIdentity{});
        device = &network->addDevice (sim::SimDeviceFactory::make (entry));

        engine.getLink().connect();
        engine.setNodeId (deviceAddress, deviceId);
    }

    /** Gives the model the engine, the device's unique id and its address: it is online. */
    void connect (DeviceModel& model)
    {
        model.setEngine (&engine);
        model.setSerialNumber (deviceId);
        model.setAddress (deviceAddress);
    }

    /** Runs `operation` once per iteration and reports the requests the network received and
        the HID reports written per call ("requests_per_call", "hid_reports_per_call") and
        the reports per request ("hid_reports_per_request"). */
    template <typename Operation> void run (benchmark::State& state, Operation&& operation)
    {
        clearLogs();
        long long requests = 0;
        const int reportsBefore = network->getReportsWritten();

        for (auto _ : state)
        {
            operation();

            state.PauseTiming();
            requests += static_cast<long long> (network->getReceivedFrames().size());
            clearLogs();
            state.ResumeTiming();
        }

        const auto calls = static_cast<double> (state.iterations());
        const auto reports = static_cast<double> (network->getReportsWritten() - reportsBefore);
        state.counters["requests_per_call"] = static_cast<double> (requests) / calls;
        state.counters["hid_reports_per_call"] = reports / calls;
        state.counters["hid_reports_per_request"] = requests > 0 ? reports / static_cast<double> (requests) : 0.0;
        state.SetItemsProcessed (state.iterations());
    }

    sim::SimDevice& getDevice() { return *device; }

private:
    void clearLogs()
    {
        network->clearReceivedFrames();
        device->clearRequestLog();
    }

    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network = std::make_shared<sim::SimNetwork>();
    kvnKNetEngine engine{network, sleeper, false};
    sim::SimDevice* device = nullptr;
};
