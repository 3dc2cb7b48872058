#pragma once

#include "network/kvnKNetEngine.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

/** An engine on a simulated network with the adapter plugged in and the link open. */
class SimFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    SimFixture() : network (std::make_shared<sim::SimNetwork>()), engine (network, sleeper, false)
    {
        engine.getLink().connect();
    }

    /** Adds a device without address, with a two-way monitor's texts. */
    sim::SimDevice& addDevice (uint32_t uniqueId, int address = 0)
    {
        sim::SimDeviceIdentity identity;
        identity.model = "Q201A";
        identity.type = "2";
        identity.generation = 2;
        identity.nodeInfoText = "Q201A 2 0102 0104 0207";
        identity.versionsText = "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0";
        return network->addDevice (std::make_unique<sim::SimDevice> (uniqueId, identity, address));
    }

    /** Sends a request built from bytes (address, opcode, payload). */
    void send (KNetTransaction& transaction, const Bytes& built)
    {
        transaction.startRequest (built.at (0), built.at (1));

        for (size_t i = 2; i < built.size(); ++i)
            transaction.putByte (built[i]);

        transaction.finishRequest();
        engine.transact (transaction);
    }

    Bytes lastFrameBytes() const
    {
        const auto frames = network->getReceivedFrames();
        return frames.empty() ? Bytes() : frames.back().bytes;
    }

    LogCapture logs;
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network;
    kvnKNetEngine engine;
};
