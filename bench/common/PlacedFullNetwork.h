#pragma once

#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimulatedController.h"

#include <memory>

/** A controller on the full network of 123 devices and the adapter
    (sim/data/scenarios/full-network.json) with every device found placed in the active group;
    `controller` stays null when the scenario cannot be loaded. */
struct PlacedFullNetwork
{
    PlacedFullNetwork()
    {
        const auto loaded =
            scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/full-network.json"));

        if (loaded.failed())
            return;

        simulated = std::make_unique<sim::SimulatedController> (scenario.makeNetwork(), scenario.makePowerMate());
        controller = simulated->controller.get();
        placed = sim::placeDiscoveredDevices (*controller);
    }

    sim::Scenario scenario;
    std::unique_ptr<sim::SimulatedController> simulated;
    MainController* controller = nullptr;
    int placed = 0;
};
