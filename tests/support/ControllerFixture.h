#pragma once

#include "control/knob/PowerMateInput.h"
#include "controller/AudioState.h"
#include "controller/CalibrationService.h"
#include "controller/CloudService.h"
#include "controller/ControllerInternals.h"
#include "controller/DeviceOperations.h"
#include "controller/FirmwareOperation.h"
#include "controller/GroupOperations.h"
#include "controller/MainController.h"
#include "controller/SetupDocument.h"
#include "controller/Supervision.h"
#include "platform/JobRunner.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimPowerMate.h"
#include "sim/SimSleeper.h"
#include "sim/cloud/OfflineHttpClient.h"
#include "support/ControllerCommands.h"
#include "support/LogCapture.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

/** A controller on a simulated network, its folders in a temporary folder, the link opened at
    once, waits simulated. Tests start it with start(). */
class ControllerFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    static constexpr const char* versionText = "4.2.2";

    ControllerFixture()
        : root (juce::File::createTempFile ("orv-controller")), platform (root),
          network (std::make_shared<sim::SimNetwork>()), knob (std::make_shared<sim::SimPowerMate>())
    {
        root.createDirectory();
    }

    ~ControllerFixture() override
    {
        controller.reset();
        // A job the controller left on the page runner (the recent list's write) may still write
        // below the folder and log: it ends before the folder goes and the test's logger is given
        // back, as the program's shutdown joins the runner first.
        EXPECT_TRUE (JobRunner::pages().waitUntilIdle (10000));
        root.deleteRecursively();
    }

    MainController::Services services (bool startThread = false)
    {
        MainController::Services s;
        s.adapterTransport = network;
        s.makeKnob = [knob = knob] { return std::make_unique<PowerMateInput> (knob, false); }; // polled by the tests
        s.sleeper = &sleeper;
        s.platform = &platform;
        s.startThread = startThread;
        s.startLinkThread = false;
        s.http = &http;
        return s;
    }

    MainController& start (bool startThread = false) { return start (services (startThread)); }

    /** Starts the controller on services a test changed from services(); without its thread, the
        start-up's commands (the pause, the adapter, the setup put in place) are run here. */
    MainController& start (MainController::Services changed)
    {
        const bool threaded = changed.startThread;
        create (std::move (changed));
        controller->initialise (versionText);
        waitForStartupRead();

        if (!threaded)
            finishStartUp();

        return *controller;
    }

    /** The start-up reads the last used setup on the pages' runner: turns the message loop until
        its answer has come back (the setup-loaded flag tells the outcome from then on). */
    void waitForStartupRead()
    {
        ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->hasStartupSetupRead(); }))
            << "the start-up's read of the last used setup did not come back";
    }

    /** Runs the start-up's queued commands and waits for the cloud check they post to the cloud's
        own worker, whose lines would otherwise reach the log while the test runs. */
    void finishStartUp()
    {
        runQueuedControllerCommands (*controller);
        controller->getCloud().waitForBackgroundWork (60000); // a bound for a hang, not a measure
    }

    /** The commands queued for the controller thread, run now (tests without the thread). */
    void runCommands() { runQueuedControllerCommands (*controller); }

    /** Makes the controller without starting it, for tests that need it before initialise(). */
    MainController& create (MainController::Services changed)
    {
        controller = std::make_unique<MainController> (std::move (changed));
        return *controller;
    }

    /** A catalogue device, found and placed at ring and index on the default layer. */
    KNetDevice& place (const juce::String& model, uint32_t uniqueId, int ring, int index)
    {
        addModel (model, uniqueId);
        discoverAndSync();
        for (auto* device : controller->copyDeviceList())
            if (device->getSerialNumber() == uniqueId)
            {
                device->getPlacementLabel (ring, index, KNetDevice::defaultLayer, false);
                return *device;
            }

        // Ends the test with the reason, where a reference to no device would crash the run.
        throw std::runtime_error ("device " + std::to_string (uniqueId) + " not found on the network");
    }

    /** The controller's open setup (what pages never reach); a test changes it in a turn of the
        setup's owner (ControllerOwner::Turn). */
    SystemSetup& setup() const { return *ControllerInternals::setup (*controller); }

    /** True on the thread that owns the setup now (the controller thread, or a turn). */
    bool ownsSetup() const { return ControllerInternals::context (*controller).owner.isOwner(); }

    /** place(), and the device plays in the active group in the "normal" state. */
    KNetDevice& placeInGroup (const juce::String& model, uint32_t uniqueId, int ring, int index)
    {
        auto& device = place (model, uniqueId, ring, index);

        if (auto* deviceModel = device.getModel())
            deviceModel->setGroupOn (true);

        device.setLayoutState (DeviceStateCode::normal);
        return device;
    }

    /** A file in the controller's calibration folder. */
    juce::File calibrationFile (const juce::String& name) const
    {
        return juce::File (controller->getCalibrationFolder()).getChildFile (name);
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
        const ControllerOwner::Turn state;
        controller->getEngine()->discoverNodes();
        setup().syncWithNetwork();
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
    sim::OfflineHttpClient http; // the cloud unreachable: every request ends at once
    juce::File root;
    FolderPlatformInfo platform;
    sim::SimSleeper sleeper;
    std::shared_ptr<sim::SimNetwork> network;
    std::shared_ptr<sim::SimPowerMate> knob;
    std::unique_ptr<MainController> controller;
};
