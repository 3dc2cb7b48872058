#pragma once

#include "controller/ControllerInternals.h"
#include "controller/Supervision.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimulatedController.h"

#include <memory>

/** A real controller on a zero-latency simulated network whose group holds as many placed
    second-generation monitors as asked (the node table takes 123 at most), its folders in a
    temporary folder, the pauses recorded, not slept; nothing logged. */
struct SimulatedGroup
{
    struct Quiet final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    explicit SimulatedGroup (int devices)
    {
        juce::Logger::setCurrentLogger (&quiet);
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        for (int i = 0; i < devices; ++i)
        {
            sim::SimDeviceEntry entry;
            entry.uniqueId = 0x300000u + static_cast<uint32_t> (i);
            entry.identity = catalogue.find (i % 2 == 0 ? "Q201A" : "Q203A").value_or (sim::SimDeviceIdentity{});
            network->addDevice (sim::SimDeviceFactory::make (entry));
        }

        simulated = std::make_unique<sim::SimulatedController> (network);
        controller = simulated->controller.get();
        sleeper = &simulated->sleeper;
        controller->getAdapterNode()->refresh (true);
        {
            const ControllerOwner::Turn state;
            controller->getEngine()->discoverNodes();
            ControllerInternals::setup (*controller)->syncWithNetwork();
        }

        auto& s = *ControllerInternals::setup (*controller);

        for (int i = 0; i < s.getNumDevices(); ++i)
        {
            s.getDevice (i)->getPlacementLabel (1 + i / 60, i % 60, KNetDevice::defaultLayer, false);
            s.getDevice (i)->getModel()->setGroupOn (true);
        }
    }

    ~SimulatedGroup()
    {
        simulated.reset(); // quietly, as it logs on its way out
        juce::Logger::setCurrentLogger (nullptr);
    }

    Quiet quiet;
    std::shared_ptr<sim::SimNetwork> network{std::make_shared<sim::SimNetwork>()};
    std::unique_ptr<sim::SimulatedController> simulated; // made once the network holds the devices
    MainController* controller = nullptr;
    sim::SimSleeper* sleeper = nullptr;
};
