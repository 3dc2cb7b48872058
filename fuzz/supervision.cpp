// Runs the controller's supervision on a simulated network while devices and the adapter come and
// go, and the knob and the adapter's controls send whatever they like.
//
// Input: each byte is one event, its low three bits the kind and the rest the argument:
//   0 a controller cycle          1 the adapter pulled out      2 plugged back (the link reopens)
//   3 device (arg) falls silent   4 device (arg) comes back     5 device (arg) is reset
//   6 a knob report (arg: turns and presses)                    7 an adapter event, or, with
//     bit 7 set, the firmware-busy flag toggled
// After every cycle the device records must agree with the engine's address table, and the level
// must stay within -130 to 0 dB. Every input starts from a controller of its own, so that a
// failure is found again from the input alone.
//
// While an input runs, only this thread runs code: the coverage counted for an input (every
// thread's counts) must not depend on when another thread was scheduled. So no worker thread starts
// or ends: the pages' job runner is shut down before the first input (the start-up's read of the
// recent files is dropped: an idle pool's threads would wake twice a second, in whichever input runs
// then), and the cloud's worker before the start-up's commands run, its start-up check run here.

#include "controller/Supervision.h"
#include "control/knob/PowerMateInput.h"
#include "controller/CloudService.h"
#include "controller/ControllerInternals.h"
#include "fuzz/common/FuzzWorkspace.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/PlatformInfo.h"
#include "sim/Scenario.h"
#include "sim/SimCatalogue.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimPowerMate.h"
#include "sim/SimSleeper.h"
#include "sim/cloud/OfflineHttpClient.h"

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int maxEvents = 400; // events per input: bounds one run's time
const char* const models[] = {"Q202A", "Q401A", "RAZ503I", "Q502A", "Q203A", "R601A"};
constexpr int deviceCount = 6;

struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void check (bool condition)
{
    if (!condition)
        std::abort();
}

/** One controller on a fresh simulated network per input, in a folder of its own. */
struct Run
{
    Run()
    {
        sim::SimCatalogue catalogue;
        catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));

        for (int i = 0; i < deviceCount; ++i)
        {
            sim::SimDeviceEntry entry;
            entry.uniqueId = static_cast<uint32_t> (0x100001 + i);
            entry.identity = catalogue.find (models[i]).value_or (sim::SimDeviceIdentity{});
            network->addDevice (sim::SimDeviceFactory::make (entry));
        }

        network->getAdapter().setSoftwareVersion (3100);
        MainController::Services services;
        services.adapterTransport = network;
        services.makeKnob = [knob = knob] { return std::make_unique<PowerMateInput> (knob, false); };
        services.sleeper = &sleeper;
        services.platform = &platform;
        services.clock = &clock;
        services.http = &http;
        services.startThread = false;
        services.startLinkThread = false;
        controller = std::make_unique<MainController> (services);
        controller->initialise ("4.2.2");
        controller->getCloud().shutdown(); // its worker takes no job: no thread starts or ends in the input
        controller->getSupervision().runQueuedCommands(); // the start-up's, without the thread

        // The start-up's cloud check (dropped by the worker) on this thread.
        controller->getCloud().updateLoginState();
        controller->getCloud().checkMicrophoneFileAtStartup (controller->getAdapterNode()->getMicrophoneSerial());
    }

    ~Run() { controller.reset(); } // before its folder goes

    void checkRecords()
    {
        auto* engine = controller->getEngine();

        for (auto* device : controller->copyDeviceList())
            if (device->isOnline() && device->getAddress() != 0)
                check (engine->getNodeId (device->getAddress()) == static_cast<uint32_t> (device->getSerialNumber()));

        const float level = controller->getVolume();
        check (level >= MainController::offLevelDb && level <= 0.0f);
    }

    void knobReport (int argument)
    {
        if ((argument & 1) != 0)
            knob->queuePress ((argument >> 1) * PowerMateInput::connectedIntervalMs);
        else
            knob->queueTurn ((argument >> 1) - 8);

        ControllerInternals::setup (*controller)->setPowerMateEnabled (true);
        dynamic_cast<PowerMateInput&> (*ControllerInternals::setup (*controller)->getPowerMate())
            .poll(); // opens it the first time, reads after
    }

    void adapterEvent (int argument)
    {
        auto& adapter = network->getAdapter();
        const sim::Bytes events[] = {adapter.volumeEvent (true),
                                     adapter.volumeEvent (false),
                                     adapter.groupEvent (true),
                                     adapter.groupEvent (false),
                                     adapter.muteToggleEvent(),
                                     sim::SimAdapter::potentiometerEvent ((argument & 8) != 0),
                                     sim::SimAdapter::knobLevelEvent (-argument * 40),
                                     sim::SimAdapter::microphoneEvent ((argument & 8) != 0)};
        adapter.queuePingEvents (events[argument & 7]);
    }

    sim::OfflineHttpClient http; // the start-up's login check ends at once
    const FuzzWorkspace workspace{"run"};
    FolderPlatformInfo platform{workspace.root};
    sim::SimSleeper sleeper;
    FixedClock clock{juce::Time (1700000000000)}; // the setup's stamps the same on every run
    std::shared_ptr<sim::SimNetwork> network = std::make_shared<sim::SimNetwork>();
    std::shared_ptr<sim::SimPowerMate> knob = std::make_shared<sim::SimPowerMate>();
    std::unique_ptr<MainController> controller;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // No message manager: what the controller posts to the message thread is dropped.
    // The logger lives as long as the process and is never destroyed: torn down at exit it would
    // be after JUCE's own static objects are gone.
    static auto* logger = new SilentLogger();
    juce::Logger::setCurrentLogger (logger);
    static const bool pagesShut = (JobRunner::pages().shutdown(), true); // no pool threads, ever
    check (pagesShut);
    Run run;
    using Happening = sim::SimNetwork::Happening;

    for (size_t i = 0; i < std::min<size_t> (size, maxEvents); ++i)
    {
        const int kind = data[i] & 7;
        const int argument = data[i] >> 3;
        const auto deviceId = static_cast<uint32_t> (0x100001 + argument % deviceCount);

        switch (kind)
        {
        case 0:
            run.controller->getSupervision().runCycle();
            run.checkRecords();
            break;
        case 1:
            run.network->apply (Happening::adapterUnplugged);
            break;
        case 2:
            run.network->apply (Happening::adapterPluggedIn);
            run.controller->getEngine()->getLink().connect();
            break;
        case 3:
            run.network->apply (Happening::deviceSilent, deviceId);
            break;
        case 4:
            run.network->apply (Happening::deviceBack, deviceId);
            break;
        case 5:
            run.network->apply (Happening::deviceReset, deviceId);
            break;
        case 6:
            run.knobReport (argument);
            break;
        default:
            if ((argument & 16) != 0)
                run.controller->getAdapterNode()->setFirmwareBusy (!run.controller->getAdapterNode()->isFirmwareBusy());
            else
                run.adapterEvent (argument);
            break;
        }
    }

    return 0;
}
