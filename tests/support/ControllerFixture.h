#pragma once

#include "controller/MainController.h"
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

    LogCapture logs;
    juce::File root;
    FolderPlatformInfo platform;
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network;
    std::shared_ptr<sim::SimPowerMate> knob;
    std::unique_ptr<MainController> controller;
};
