#pragma once

#include "devices/DeviceModel.h"
#include "support/BuiltRequests.h"
#include "support/ModelTesting.h"
#include "support/SimDevicesFixture.h"

#include <string>
#include <vector>

/** One catalogue model on the simulated network at an address, and a device model of the class
    online for it: the device personality decides what is known and acknowledged, so a wrong byte
    fails the test. The helpers are those of ModelTesting, bound to this device. */
template <typename Model> class SimModelFixture : public SimDevicesFixture
{
protected:
    using Bytes = std::vector<uint8_t>;
    using Logged = ModelTesting::Logged;

    SimModelFixture (const char* modelNumber, int address)
        : modelAddress (address), device (addModel (modelNumber, address))
    {
        connect (model);
    }

    /** Gives a model the engine, the device's unique id and its address: it is online. */
    void connect (DeviceModel& m) { ModelTesting::putOnline (m, engine, uniqueIdFor (modelAddress), modelAddress); }

    /** The bytes of the requests the device received, oldest first (address, opcode, payload). */
    std::vector<Bytes> received (Logged which = Logged::all) const { return ModelTesting::received (device, which); }

    /** received(), each request (broadcasts included) checked as known to the device and acknowledged. */
    std::vector<Bytes> receivedAndTaken() const
    {
        expectAllTaken (Logged::all);
        return received();
    }

    /** Every request of this kind the device received was known to it and acknowledged. */
    void expectAllTaken (Logged which = Logged::addressed) const { ModelTesting::expectAllTaken (device, which); }

    void clearLogs() { ModelTesting::clearLogs (device, *network, sleeper); }

    std::string writtenSection() { return ModelTesting::writtenSection (model); }
    static std::string writtenSection (DeviceModel& m) { return ModelTesting::writtenSection (m); }

    /** The request as a builder writes it, from address to the last payload byte. */
    template <typename Build> static Bytes built (Build&& build) { return BuiltRequests::built (build); }
    static Bytes withoutTail (const KNetTransaction& t) { return BuiltRequests::withoutTail (t); }

    /** A delay case on a fresh model: put online, with this video delay (and flat if asked) and
        the logs cleared, it takes the delay and stores what the case expects. */
    void expectDelayStored (DeviceModel& m, int videoMs, bool flat, double ms, double stored)
    {
        connect (m);
        ModelTesting::expectDelayStored (m, videoMs, flat, ms, stored, [this] { clearLogs(); });
    }

    const int modelAddress;
    sim::SimDevice& device;
    Model model;
};
