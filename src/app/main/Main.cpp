// The program: a JUCE window on the real adapter, or on the simulated network with
// --sim [scenario.json] (default: every model, all-models.json of the simulator's data folder).
// Under --sim the MIDI devices list the simulated control surface before the machine's, and the
// cloud requests go to the stand-in server, started here on the loopback with the scenario's
// "cloud" block, and the optimiser stand-ins ("sim-tools" of the program's helper-programs folder)
// take the place of the installed optimiser programs. The simulator's data and the stand-ins are
// found from the program's own file (ProgramData), in its build tree and where it is installed
// alike.
// --sim-log <file> writes every frame the simulated network receives to the file, one line each
// (see sim::RequestLogFile). --help (-h) prints the usage and ends with 0; anything else on the
// command line prints it and ends with 2, as does a scenario the simulator refuses (with the reason
// on stderr).

#include "app/StartTrace.h"
#include "app/ui/ORVv4Application.h"
#include "control/ui/JuceMidiPorts.h"
#include "controller/MainController.h"
#include "sim/DeferredNetwork.h"
#include "sim/RequestLogFile.h"
#include "sim/Scenario.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimMidiController.h"
#include "sim/StandInTools.h"
#include "sim/cloud/CloudServer.h"
#include "sim/cloud/SupportInbox.h"

#include <iostream>

namespace
{
constexpr int badCommandLineStatus = 2;

/** The command line, understood. */
struct Options
{
    bool valid = true;
    bool help = false;
    bool simulated = false;
    juce::String scenario;   // empty: the default scenario
    juce::String requestLog; // empty: none
    juce::String inbox;      // empty: none
};

Options parseOptions (const juce::StringArray& arguments)
{
    Options options;

    for (int i = 0; i < arguments.size() && options.valid; ++i)
    {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].startsWith ("-");

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--sim")
        {
            options.simulated = true;

            if (hasValue)
                options.scenario = arguments[++i].unquoted();
        }
        else if (argument == "--sim-log" && hasValue)
        {
            options.requestLog = arguments[++i].unquoted();
        }
        else if (argument == "--sim-inbox" && hasValue)
        {
            options.inbox = arguments[++i].unquoted();
        }
        else
        {
            options.valid = false;
        }
    }

    // The request log belongs to the simulated network.
    options.valid = options.valid && (options.simulated || options.requestLog.isEmpty());

    // So does the cloud stand-in's support inbox.
    options.valid = options.valid && (options.simulated || options.inbox.isEmpty());
    return options;
}

void printUsage (std::ostream& out)
{
    out << "usage: orv4                                the program on the adapter on USB\n"
           "       orv4 --sim [scenario] [--sim-log file] [--sim-inbox folder]\n"
           "                                           on a simulated network (default: every model,\n"
           "                                           all-models.json); --sim-log writes every frame\n"
           "                                           the network receives to the file, one line each;\n"
           "                                           --sim-inbox keeps the support requests the cloud\n"
           "                                           stand-in receives in the folder\n"
           "       orv4 --help                         this text\n";
}

/** The machine's MIDI devices behind the simulated surface, kept together. */
struct SimulatedMidi
{
    JuceMidiPorts machine;
    sim::SimMidiController surface{&machine};
};

class Program final : public ORVv4Application
{
    void initialise (const juce::String& commandLine) override
    {
        const auto options = parseOptions (juce::StringArray::fromTokens (commandLine, true));

        if (options.help)
        {
            printUsage (std::cout);
            quit();
            return;
        }

        if (!options.valid)
        {
            printUsage (std::cerr);
            setApplicationReturnValue (badCommandLineStatus);
            quit();
            return;
        }

        // A scenario is read before anything starts: one the simulator cannot take ends the
        // program with the reason, rather than an empty network without one.
        StartTrace::mark ("command line");

        if (options.simulated && !loadScenario (options))
        {
            setApplicationReturnValue (badCommandLineStatus);
            quit();
            return;
        }

        StartTrace::mark ("scenario read");
        ORVv4Application::initialise (commandLine);
    }

    bool loadScenario (const Options& options)
    {
        auto file = sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json");

        if (options.scenario.isNotEmpty())
            file = juce::File::getCurrentWorkingDirectory().getChildFile (options.scenario);

        const auto loaded = scenario.loadFromFile (file);

        if (loaded.wasOk())
            return true;

        std::cerr << "orv4: the scenario " << file.getFullPathName() << " is refused: " << loaded.getErrorMessage()
                  << std::endl;
        return false;
    }

    Connections connect (const juce::StringArray& arguments) override
    {
        const auto options = parseOptions (arguments);

        if (!options.simulated)
            return ORVv4Application::connect (arguments);

        // The scenario was read by initialise(); without a setup the layout wizard opens, and the
        // found devices wait in its UnPlaced cell.
        Connections c;
        std::shared_ptr<sim::RequestLogFile> requestLog;

        if (options.requestLog.isNotEmpty())
            requestLog =
                sim::RequestLogFile::open (juce::File::getCurrentWorkingDirectory().getChildFile (options.requestLog));

        // The network is made when the link first looks for the adapter, after the window is up;
        // the firmware images its devices take are there from the start, as installed ones are.
        sim::SimFirmwareImages::install();
        c.adapter = std::make_shared<sim::DeferredNetwork> (
            [this, requestLog]
            {
                auto network = scenario.makeNetwork();

                if (requestLog != nullptr)
                    sim::RequestLogFile::attachTo (*network, requestLog);

                return network;
            });
        c.knob = scenario.makePowerMate();

        auto midi = std::make_shared<SimulatedMidi>();
        c.midiPorts = std::shared_ptr<MidiPorts> (midi, &midi->surface);

        // The server outlives the controller: it stops when the application object is deleted,
        // after shutdown.
        cloud = std::make_unique<sim::CloudServer> (scenario.getCloud());

        if (options.inbox.isNotEmpty())
            cloud->setRequestObserver (
                sim::SupportInbox (juce::File::getCurrentWorkingDirectory().getChildFile (options.inbox)).observer());

        if (!cloud->start())
            juce::Logger::writeToLog ("The cloud stand-in could not listen on the loopback: cloud requests will fail");

        c.cloudHostRoot = cloud->getHostRoot();
        c.cloudTestHostRoot = cloud->getHostRoot();
        c.geolocationRoot = cloud->getHostRoot();

        // The optimiser stand-ins stand where the installed programs would: deployed at start.
        c.programToolsRoot = sim::StandInTools::findRoot();
        c.calibrationWaitScale = scenario.getWaitScale();
        return c;
    }

    sim::Scenario scenario;
    std::unique_ptr<sim::CloudServer> cloud;
};
} // namespace

START_JUCE_APPLICATION (Program)
