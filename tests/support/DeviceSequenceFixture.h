#pragma once

#include "support/ControllerFixture.h"

#include <map>

/** A controller on a simulated network with the adapter online and a group of devices for the
    store, reset and phase sequences:
    - 0 the TK subwoofer "RAZ503I" and 1 to 8 its monitor channels, all in the group;
    - 9 a "Q210A" in the group;
    - 10 a "Q201A" outside the group;
    - 11 a "Q204A" in the group, offline (gone from the bus);
    - 12 a "Q402A" subwoofer in the group that reports status word 2.

    decodedLog() reads the frames the network received as one line each: "FF 04" style bytes for
    broadcasts, "<address> <request name>" for addressed requests as the receiving node decoded
    them. */
class DeviceSequenceFixture : public ControllerFixture
{
protected:
    static constexpr int tkSubwoofer = 0, q210a = 9, outside = 10, offline = 11, unavailable = 12;

    MainController& startWithGroup()
    {
        auto& c = start();
        c.getAdapterNode()->refresh (true);
        addModel ("RAZ503I", 0x50F006);
        addModel ("Q210A", 0x210A01);
        addModel ("Q201A", 0x201A01);
        addModel ("Q204A", 0x204A01);
        addModel ("Q402A", 0x402A01);
        discoverAndSync();

        auto& s = *(&setup());
        EXPECT_EQ (s.getNumDevices(), 13);

        auto* sim = network->findDevice (0x402A01);
        sim->getStatus().setStatusWord (2);
        s.getDevice (unavailable)->checkOnline();
        s.getDevice (unavailable)->parseStatusReply();
        EXPECT_EQ (s.getDevice (unavailable)->getStatusWord(), 2);

        // Placed devices play in the group (an unplaced one drops out of it at its next picture).
        for (int i = 0; i < s.getNumDevices(); ++i)
        {
            if (i != outside)
                s.getDevice (i)->getPlacementLabel (1, i, KNetDevice::defaultLayer, false);

            s.getDevice (i)->getModel()->setGroupOn (i != outside);
        }

        takeOffline (*s.getDevice (offline));
        return c;
    }

    /** The device leaves the bus; the engine's table and the record know it. */
    void takeOffline (KNetDevice& device)
    {
        if (auto* sim = network->findDevice (static_cast<uint32_t> (device.getSerialNumber())))
            sim->disappear();

        controller->getEngine()->setNodeId (device.getAddress(), 0);
        device.setOnline (false);
    }

    KNetDevice& device (int i) { return *setup().getDevice (i); }

    void clearLogs()
    {
        network->clearReceivedFrames();
        network->getAdapter().clearRequestLog();

        for (int i = 0; i < network->getNumDevices(); ++i)
            network->getDevice (i).clearRequestLog();

        sleeper.reset();
    }

    static juce::String hex (const Bytes& bytes)
    {
        juce::StringArray parts;

        for (auto b : bytes)
            parts.add (juce::String::toHexString (b).paddedLeft ('0', 2).toUpperCase());

        return parts.joinIntoString (" ");
    }

    /** One line per received frame (see the class comment). */
    juce::StringArray decodedLog()
    {
        std::map<uint64_t, juce::String> names;
        const auto collect = [&names] (const sim::SimNode& node, const juce::String& who)
        {
            for (const auto& entry : node.getRequestLog())
                if (!entry.request.isBroadcast())
                    names[entry.frame] = who + " " + entry.name;
        };

        collect (network->getAdapter(), "01");

        for (int i = 0; i < network->getNumDevices(); ++i)
        {
            auto& d = network->getDevice (i);
            collect (d, juce::String::toHexString (static_cast<int> (d.getUniqueId())).toUpperCase());
        }

        juce::StringArray lines;

        for (const auto& frame : network->getReceivedFrames())
        {
            if (!frame.request.empty() && frame.request[0] == 0xFF)
                lines.add (hex (frame.request));
            else if (const auto found = names.find (frame.number); found != names.end())
                lines.add (found->second);
            else
                lines.add ("? " + hex (frame.request));
        }

        return lines;
    }
};
