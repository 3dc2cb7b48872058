#pragma once

#include "devices/DeviceModel.h"
#include "support/BuiltRequests.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <utility>
#include <vector>

/** A first-generation or TK subwoofer on the simulated network at one address, for the tests of
    the models that talk to it: connect() puts a model online at it (the TK monitor channels use
    the subwoofer's address and unique id too), received() lists what the device was sent. */
class SubwooferSimFixture : public SimDevicesFixture
{
public:
    static constexpr uint8_t address = 5;

protected:
    sim::SimDevice& addSubwoofer (const char* modelNumber)
    {
        device = &addModel (modelNumber, address);
        return *device;
    }

    void connect (DeviceModel& model) { ModelTesting::putOnline (model, engine, uniqueIdFor (address), address); }

    /** Every request the device received, broadcasts included: address, opcode, payload. */
    std::vector<Bytes> received() const { return ModelTesting::received (*device); }

    /** The names the device's decoder gave them, in order. */
    juce::StringArray receivedNames() const { return device->getRequestNames(); }

    void clearLogs() { ModelTesting::clearLogs (*device, *network, sleeper); }

    static std::string writtenSection (DeviceModel& model) { return ModelTesting::writtenSection (model); }

    /** The request as a builder writes it at the fixture's address (address to last payload byte). */
    template <typename Build> static Bytes built (Build&& build)
    {
        return BuiltRequests::built ([&] (KNetTransaction& t) { build (t, address); });
    }

    /** The requests a device refused (not known, or a field out of its range). */
    int unknownRequests() const
    {
        int count = 0;

        for (const auto& entry : device->getRequestLog())
            if (!entry.known)
                ++count;

        return count;
    }

    sim::SimDevice* device = nullptr;
};
