#pragma once

#include "devices/DeviceModel.h"
#include "support/SimDevicesFixture.h"

/** One catalogue model on the simulated network with a device model pointed at it: the device
    personality decides what is known and acknowledged, so a wrong byte fails the test. */
class SimModelFixture : public SimDevicesFixture
{
protected:
    using Bytes = std::vector<uint8_t>;

    /** Gives the model the engine, the unique id addModel gave the device at this address, and
        the address: it is online. */
    void connectAt (DeviceModel& model, int address)
    {
        model.setEngine (&engine);
        model.setSerialNumber (uniqueIdFor (address));
        model.setAddress (address);
    }

    /** The bytes of every request the device received, oldest first (address, opcode, payload);
        each must have been known to the device and acknowledged. */
    static std::vector<Bytes> received (const sim::SimDevice& device)
    {
        std::vector<Bytes> requests;

        for (const auto& entry : device.getRequestLog())
        {
            EXPECT_TRUE (entry.known) << entry.name;
            EXPECT_TRUE (entry.acknowledged) << entry.name;
            requests.push_back (entry.bytes());
        }

        return requests;
    }

    /** A built request as a device logs it: without the places of CRC and flag. */
    static Bytes withoutTail (const KNetTransaction& t)
    {
        return Bytes (t.request.getData(), t.request.getData() + t.request.length - 3);
    }

    static std::string writtenSection (DeviceModel& model)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (model.writeSetupSection (out));
        return out.toString().toStdString();
    }
};
