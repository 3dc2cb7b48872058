#pragma once

#include "controller/MainController.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimPowerMate.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

/** A controller on a simulated network, its folders in a temporary folder, the link opened at
    once, waits simulated. Tests start it with start(). */
class ControllerFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    /** The cloud unreachable: every request ends without a reply, at once. */
    struct UnreachableHttp : HttpClient
    {
        HttpReply get (const juce::String&, const std::vector<HttpParameter>&, int) override { return {}; }
        HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int) override { return {}; }
    };

    ControllerFixture()
        : root (juce::File::createTempFile ("orv-controller")), platform (root),
          network (std::make_shared<sim::SimNetwork>()), knob (std::make_shared<sim::SimPowerMate>())
    {
        root.createDirectory();
    }

    ~ControllerFixture() override
    {
        controller.reset();
        root.deleteRecursively();
    }

    MainController::Services services (bool startThread = false)
    {
        MainController::Services s;
        s.adapterTransport = network;
        s.knobTransport = knob;
        s.sleeper = &sleeper;
        s.platform = &platform;
        s.startThread = startThread;
        s.startLinkThread = false;
        s.http = &http;
        return s;
    }

    MainController& start (bool startThread = false)
    {
        controller = std::make_unique<MainController> (services (startThread));
        controller->initialise ("4.2.2");
        return *controller;
    }

    /** The requests received (unstuffed, without CRC and flag), in order. */
    std::vector<Bytes> requests() const
    {
        std::vector<Bytes> list;

        for (const auto& frame : network->getReceivedFrames())
            list.push_back (frame.request);

        return list;
    }

    /** True when `expected` appears in the request log in this order (other requests between). */
    static bool containsInOrder (const std::vector<Bytes>& log, const std::vector<Bytes>& expected)
    {
        size_t next = 0;

        for (const auto& request : log)
            if (next < expected.size() && request == expected[next])
                ++next;

        return next == expected.size();
    }

    /** A catalogue device without address: discovery gives it one. */
    sim::SimDevice& addModel (const juce::String& model, uint32_t uniqueId)
    {
        static const sim::SimCatalogue catalogue = []
        {
            sim::SimCatalogue c;
            c.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
            return c;
        }();

        sim::SimDeviceEntry entry;
        entry.uniqueId = uniqueId;
        entry.identity = catalogue.find (model).value_or (sim::SimDeviceIdentity{});
        return network->addDevice (sim::SimDeviceFactory::make (entry));
    }

    /** Discovery and the setup brought in line with the node table, as supervision does it. */
    void discoverAndSync()
    {
        std::lock_guard<StateLock> state (controller->stateLock);
        controller->getEngine()->discoverNodes();
        controller->getSetup()->syncWithNetwork();
    }

    /** Requests of this opcode to the broadcast address, in order. */
    std::vector<Bytes> broadcasts (uint8_t opcode) const
    {
        std::vector<Bytes> list;

        for (const auto& r : requests())
            if (r.size() >= 2 && r[0] == 0xFF && r[1] == opcode)
                list.push_back (r);

        return list;
    }

    LogCapture logs;
    UnreachableHttp http;
    juce::File root;
    FolderPlatformInfo platform;
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network;
    std::shared_ptr<sim::SimPowerMate> knob;
    std::unique_ptr<MainController> controller;
};
