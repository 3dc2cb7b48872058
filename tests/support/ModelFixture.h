#pragma once

#include "devices/DeviceModel.h"
#include "support/BuiltRequests.h"
#include "support/ModelTesting.h"
#include "support/SimFixture.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

/** A simulated device that acknowledges every request it receives and answers the requests a
    test scripts (by opcode and first payload byte) with their data, or refuses them. */
class ScriptedSimDevice : public sim::SimDevice
{
public:
    using SimDevice::SimDevice;

    /** Requests with this opcode and first payload byte are acknowledged with these data bytes. */
    void script (uint8_t opcode, uint8_t firstByte, std::vector<uint8_t> data) { answers[{opcode, firstByte}] = data; }

    /** Requests with this opcode and first payload byte get a reply that is not an acknowledgement. */
    void refuse (uint8_t opcode, uint8_t firstByte) { refusals.insert ({opcode, firstByte}); }

protected:
    sim::SimAnswer handleRequest (const sim::SimRequest& request) override
    {
        const std::pair<uint8_t, uint8_t> key{request.opcode, request.payloadByte (0)};

        if (!request.isBroadcast() && refusals.count (key) > 0)
        {
            auto refused = sim::SimAnswer::acknowledge ("refused");
            refused.ack = 0x0A;
            return refused;
        }

        if (const auto found = answers.find (key); found != answers.end() && !request.isBroadcast())
            return sim::SimAnswer::acknowledge ("scripted", found->second);

        return SimDevice::handleRequest (request);
    }

private:
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> answers;
    std::set<std::pair<uint8_t, uint8_t>> refusals;
};

/** An engine on a simulated network with one device online at an address: it acknowledges
    everything it is sent, and the test reads what it received. */
class ModelFixture : public SimFixture
{
protected:
    static constexpr uint32_t deviceId = 0x10A001;
    static constexpr int deviceAddress = 7;

    ModelFixture()
    {
        sim::SimDeviceIdentity identity;
        identity.model = "Q201A";
        identity.type = "2";
        identity.generation = 2;
        device = &static_cast<ScriptedSimDevice&> (
            network->addDevice (std::make_unique<ScriptedSimDevice> (deviceId, identity, deviceAddress)));
        device->setAcknowledgeAll (true);
        engine.setNodeId (deviceAddress, deviceId);
    }

    /** Gives the model the engine, the device's unique id and its address: it is online. */
    void connect (DeviceModel& model) { ModelTesting::putOnline (model, engine, deviceId, deviceAddress); }

    /** The same for a link of a filter bank's test. */
    void connect (DeviceLink& link)
    {
        link.setEngine (&engine);
        link.setSerial (deviceId);
        link.setAddress (deviceAddress);
    }

    /** Every request the device received: address, opcode, payload. */
    std::vector<Bytes> received() const { return ModelTesting::received (*device); }

    /** The request as a builder writes it, from address to the last payload byte. */
    template <typename Build> static Bytes built (Build&& build) { return BuiltRequests::built (build); }

    void clearLogs() { ModelTesting::clearLogs (*device, *network, sleeper); }

    static std::string writtenSection (DeviceModel& model) { return ModelTesting::writtenSection (model); }

    ScriptedSimDevice* device = nullptr;
};
