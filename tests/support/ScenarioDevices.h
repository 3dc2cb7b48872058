#pragma once

#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"
#include "support/ModelTesting.h"

#include <gtest/gtest.h>

/** A scenario's network with the device records the supervision keeps, read once.

    load() takes the scenario's "devices" list (without brackets), loadScenario() a whole one;
    record (a) makes the record of the device listed (a - 2)-th, online at address a, recordOf that
    of a device at the address discovery gave it. */
class ScenarioDevices : public ::testing::Test
{
protected:
    static sim::SimCatalogue catalogue()
    {
        sim::SimCatalogue c;
        EXPECT_TRUE (c.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
        return c;
    }

    void load (const juce::String& devices) { loadScenario ("{\"devices\": [" + devices + "]}"); }

    /** A whole scenario, as its file holds it. */
    void loadScenario (const juce::String& json)
    {
        const auto result = scenario.loadFromJson (json, catalogue());
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        start();
    }

    /** The engine on a new network of the scenario read. */
    void start()
    {
        network = scenario.makeNetwork();
        engine = std::make_unique<kvnKNetEngine> (network, sleeper, false);
        engine->getLink().connect();
    }

    KNetDevice& record (int address)
    {
        const auto& entry = scenario.getDevices()[static_cast<size_t> (address - 2)].entry;
        engine->setNodeId (address, entry.uniqueId); // as discovery leaves it
        return recordAt (entry, address);
    }

    /** The record of a device that discovery gave an address. */
    KNetDevice& recordOf (const sim::SimDeviceEntry& entry)
    {
        return recordAt (entry, engine->findAddress (entry.uniqueId));
    }

    KNetDevice& recordAt (const sim::SimDeviceEntry& entry, int address)
    {
        auto r = std::make_unique<KNetDevice>();
        r->setEngine (engine.get());
        r->initFromNetwork (entry.uniqueId);
        models.push_back (ModelFactory::makeForModelNumber (entry.identity.model, 0));
        ModelTesting::putOnline (*models.back(), *engine, entry.uniqueId, address);
        r->setModel (models.back().get());
        r->setAddress (address);
        r->checkOnline();
        r->parseStatusReply();
        records.push_back (std::move (r));
        return *records.back();
    }

    /** The record's device looked for as the supervision does after an update: still at its
        address, or found by discovery (then the record moves there) and identified again. False
        when the device is nowhere on the bus. */
    bool findAgain (KNetDevice& device, uint32_t uniqueId)
    {
        if (!device.checkOnline())
        {
            engine->clearNodeId (device.getAddress());
            engine->discoverNodes();
            const int address = engine->findAddress (uniqueId);

            if (address <= 0)
                return false;

            device.setAddress (address);
        }

        return device.identify();
    }

    LogCapture logs;
    sim::SimSleeper sleeper;
    sim::Scenario scenario;
    std::shared_ptr<sim::SimNetwork> network;
    std::unique_ptr<kvnKNetEngine> engine;
    std::vector<std::unique_ptr<DeviceModel>> models;
    std::vector<std::unique_ptr<KNetDevice>> records;
};
