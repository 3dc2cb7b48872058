#pragma once

#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "support/SimFixture.h"

/** An engine on a simulated network whose devices are catalogue models with their personalities.

    addModel ("Q201A", 5) puts a Q201A at address 5 and enters its unique id in the engine's node
    table there, so that a device model pointed at address 5 with that serial is online. */
class SimDevicesFixture : public SimFixture
{
protected:
    static const sim::SimCatalogue& catalogue()
    {
        static const sim::SimCatalogue loaded = []
        {
            sim::SimCatalogue c;
            const auto result = c.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            return c;
        }();
        return loaded;
    }

    /** The unique id addModel gives a device at this address unless told another. */
    static uint32_t uniqueIdFor (int address) { return 0xA00000u + static_cast<uint32_t> (address); }

    sim::SimDevice& addModel (const juce::String& model, int address, uint32_t uniqueId = 0)
    {
        const auto identity = catalogue().find (model);
        EXPECT_TRUE (identity.has_value()) << model << " is not in the catalogue";

        sim::SimDeviceEntry entry;
        entry.uniqueId = uniqueId != 0 ? uniqueId : uniqueIdFor (address);
        entry.address = address;
        entry.identity = identity.value_or (sim::SimDeviceIdentity{});

        auto& device = network->addDevice (sim::SimDeviceFactory::make (entry));
        engine.setNodeId (address, entry.uniqueId);
        return device;
    }

    /** Sends a request built by a builder (or by hand) and returns whether it was acknowledged. */
    bool transact (KNetTransaction& t)
    {
        engine.transact (t);
        return t.isAcknowledged();
    }

    /** The reply's bytes from the address to the last data byte. */
    static Bytes replyBytes (const KNetTransaction& t)
    {
        const auto length = std::max (0, t.reply.length - 3); // without CRC and flag
        return Bytes (t.reply.getData(), t.reply.getData() + length);
    }
};
