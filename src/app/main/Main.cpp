// The program: a JUCE window on the real adapter, or on the simulated network with
// --sim [scenario.json] (default: every model, sim/data/scenarios/all-models.json). Under --sim the
// MIDI devices list the simulated control surface before the machine's, and the cloud requests go
// to the stand-in server, started here on the loopback with the scenario's "cloud" block.

#include "app/ui/ORVv4Application.h"
#include "control/ui/JuceMidiPorts.h"
#include "controller/MainController.h"
#include "sim/PlacedNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimMidiController.h"
#include "sim/cloud/CloudServer.h"

namespace
{
/** The machine's MIDI devices behind the simulated surface, kept together. */
struct SimulatedMidi
{
    JuceMidiPorts machine;
    sim::SimMidiController surface{&machine};
};

class Program final : public ORVv4Application
{
    /** Once the program runs without a setup, the simulated devices are laid out on the grid, so
        that the main view shows them come and go as the scenario's timeline says. */
    static void layOutDevicesOnceStarted()
    {
        juce::MessageManager::callAsync (
            []
            {
                auto* controller = MainController::getInstance();

                if (controller == nullptr || controller->isSetupLoaded())
                    return;

                sim::placeDiscoveredDevices (*controller);
                controller->requestNetworkRefresh();
                controller->groupChanged.send();
            });
    }

    Connections connect (const juce::StringArray& arguments) override
    {
        const int simIndex = arguments.indexOf ("--sim");

        if (simIndex < 0)
            return ORVv4Application::connect (arguments);

        auto file = sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json");

        if (simIndex + 1 < arguments.size() && !arguments[simIndex + 1].startsWith ("-"))
            file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[simIndex + 1].unquoted());

        sim::Scenario scenario;
        const auto loaded = scenario.loadFromFile (file);

        if (loaded.failed())
            juce::Logger::writeToLog ("Scenario " + file.getFullPathName() +
                                      " not loaded: " + loaded.getErrorMessage());

        if (scenario.placesDevices())
            layOutDevicesOnceStarted();

        Connections c;
        c.adapter = scenario.makeNetwork();
        c.knob = scenario.makePowerMate();

        auto midi = std::make_shared<SimulatedMidi>();
        c.midiPorts = std::shared_ptr<MidiPorts> (midi, &midi->surface);

        // The server outlives the controller: it stops when the application object is deleted,
        // after shutdown.
        cloud = std::make_unique<sim::CloudServer> (scenario.getCloud());

        if (!cloud->start())
            juce::Logger::writeToLog ("The cloud stand-in could not listen on the loopback: cloud requests will fail");

        c.cloudHostRoot = cloud->getHostRoot();
        c.cloudTestHostRoot = cloud->getHostRoot();
        return c;
    }

    std::unique_ptr<sim::CloudServer> cloud;
};
} // namespace

START_JUCE_APPLICATION (Program)
