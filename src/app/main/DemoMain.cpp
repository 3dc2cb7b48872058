// The command-line demonstration of the device core (orv4_demo). On the real adapter it
// discovers and addresses the nodes and prints the node table, and changes nothing they play. On a
// simulated network (--sim) it shows the device core at work: discovery, identification, a group
// made from the devices' model numbers, every member's settings sent, the group's setup section
// written to a file and read back into a new group.

#include "OrvVersion.h"
#include "app/DeviceCoreDemo.h"
#include "devices/DeviceModel.h"
#include "network/HidApiTransport.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"
#include "sim/SimNetwork.h"
#include "sim/SimSleeper.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <map>

namespace
{
/** Log lines go to the terminal. */
class ConsoleLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override { std::cout << "  log: " << message << std::endl; }
};

void printUsage()
{
    std::cout << "usage: orv4                     list the nodes behind the adapter on USB\n"
                 "       orv4 --sim [scenario]    the device core at work on a simulated network\n"
                 "                                (default: one device of every class, all-models.json)\n";
}

juce::String column (const juce::String& text, int width)
{
    return text.paddedRight (' ', width);
}

void printNodeTable (kvnKNetEngine& engine)
{
    std::cout << "\nNode table\n"
              << column ("address", 9) << column ("unique id", 11) << column ("model", 8) << column ("type", 6)
              << column ("hardware", 10) << column ("micro sw", 10) << "dsp sw" << std::endl;

    int nodes = 0;

    for (int address = kvnKNetEngine::firstDeviceAddress; address <= kvnKNetEngine::lastDeviceAddress; ++address)
    {
        const auto id = engine.getNodeId (address);

        if (id == 0)
            continue;

        juce::String model ("?"), type, hardware, micro, dsp;
        engine.queryNodeInfo (id, model, type, hardware, micro, dsp);
        // Second-generation nodes also report their versions; they are preferred where given.
        engine.queryVersions (address, model, type, hardware, micro, dsp);

        std::cout << column (juce::String (address), 9)
                  << column ("0x" + juce::String::toHexString (static_cast<int> (id)).paddedLeft ('0', 6).toUpperCase(),
                             11)
                  << column (model, 8) << column (type, 6) << column (hardware, 10) << column (micro, 10) << dsp
                  << std::endl;
        ++nodes;
    }

    std::cout << nodes << " node(s)" << std::endl;
}

/** What the command line asks for. */
struct Options
{
    bool help = false;
    bool simulated = false;
    juce::String scenario; // empty: the default scenario
    juce::String error;    // not empty: the command line is not understood
};

/** Accepts --help (-h), and --sim with at most one scenario file after it; anything else, an
    unknown option or a stray argument, is an error naming it. */
Options parseOptions (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size() && options.error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--sim" && !options.simulated)
            options.simulated = true;
        else if (options.simulated && options.scenario.isEmpty() && args[i - 1] == "--sim" && !arg.startsWith ("-"))
            options.scenario = arg;
        else
            options.error = (arg.startsWith ("-") ? "unknown option: " : "unexpected argument: ") + arg;
    }

    return options;
}

/** The simulated network of the scenario file (all-models.json when none is named). */
std::shared_ptr<sim::SimNetwork> makeSimulatedNetwork (const juce::String& scenarioName)
{
    const auto scenarioFile = scenarioName.isNotEmpty()
                                  ? juce::File::getCurrentWorkingDirectory().getChildFile (scenarioName)
                                  : sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json");

    sim::Scenario scenario;
    const auto loaded = scenario.loadFromFile (scenarioFile);

    if (loaded.failed())
    {
        std::cerr << "Cannot load the scenario: " << loaded.getErrorMessage() << std::endl;
        return nullptr;
    }

    std::cout << "Simulated network: " << scenarioFile.getFullPathName() << " (" << scenario.getDevices().size()
              << " devices)" << std::endl;
    return scenario.makeNetwork();
}
/** How many requests each simulated node has logged so far, by unique id. */
std::map<uint32_t, size_t> requestLogSizes (sim::SimNetwork& network)
{
    std::map<uint32_t, size_t> sizes;

    for (int i = 0; i < network.getNumDevices(); ++i)
        sizes[network.getDevice (i).getUniqueId()] = network.getDevice (i).getRequestLog().size();

    return sizes;
}

void printMembers (DeviceCoreDemo& demo, sim::SimNetwork& network, std::map<uint32_t, size_t>& logSizesBefore)
{
    auto& group = demo.getGroup();
    std::cout << "\nGroup \"" << group.getName() << "\": " << group.getNumMembers()
              << " members; every member's settings sent\n"
              << column ("#", 4) << column ("model", 12) << column ("class", 21) << column ("address", 9)
              << column ("unique id", 11) << "requests to it (acknowledged)" << std::endl;

    for (int i = 0; i < group.getNumMembers(); ++i)
    {
        auto& record = *demo.getRecords()[static_cast<size_t> (i)];
        auto& member = *group.getMember (i);
        const auto id = static_cast<uint32_t> (member.getSerialNumber());
        juce::String requests ("-");

        if (record.isTkMonitor())
        {
            requests = "output " + juce::String (member.getTkOutput()) + ", through the TK subwoofer";
        }
        else if (auto* device = network.findDevice (id))
        {
            // Broadcasts (a refresh before a device's settings) reach every node and get no answer.
            const auto& log = device->getRequestLog();
            int addressed = 0, acknowledged = 0;

            for (size_t n = logSizesBefore[id]; n < log.size(); ++n)
            {
                if (log[n].request.address == kvnKNetEngine::broadcastAddress)
                    continue;

                ++addressed;
                acknowledged += log[n].acknowledged ? 1 : 0;
            }

            requests = juce::String (addressed) + " (" + juce::String (acknowledged) + ")";
        }

        std::cout << column (juce::String (i + 1), 4) << column (record.getModelName(), 12)
                  << column (member.getClassName(), 21) << column (juce::String (member.getAddress()), 9)
                  << column ("0x" + juce::String::toHexString (static_cast<int> (id)).paddedLeft ('0', 6).toUpperCase(),
                             11)
                  << requests << std::endl;
    }
}

/** The device core at work on the simulated network; 0 when the group read back equals the one written. */
int demonstrate (kvnKNetEngine& engine, sim::SimNetwork& network)
{
    DeviceCoreDemo demo (engine);
    const int records = demo.discoverAndIdentify();
    std::cout << "Discovered and identified " << records << " device records (a TK subwoofer brings "
              << DeviceCoreDemo::tkOutputs << " channel records)" << std::endl;

    demo.buildAndActivateGroup();
    auto logSizesBefore = requestLogSizes (network);
    demo.sendAllSettings();
    printMembers (demo, network, logSizesBefore);

    // A file of this run's own, so that two runs in parallel never share it; removed at the end.
    const juce::TemporaryFile section (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orv4-group-section.txt"), 0);
    const auto& file = section.getFile();

    if (!demo.writeSection (file) || !demo.readSectionBack (file))
    {
        std::cout << "\nThe group section could not be written to and read from " << file.getFullPathName()
                  << std::endl;
        return 3;
    }

    const auto comparison = demo.compareRereadWithWritten();
    std::cout << "\nGroup section written to " << file.getFullPathName() << " (" << file.getSize() << " bytes)\n"
              << "Read back into a new group of " << demo.getRereadGroup()->getNumMembers()
              << " members; equal to the group written: " << (comparison.isEqual() ? "yes" : "no");

    if (!comparison.isEqual())
        std::cout << "\n" << comparison.differingLines << " lines differ, first " << comparison.firstDifference;

    std::cout << std::endl;
    return comparison.isEqual() ? 0 : 3;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto options = parseOptions (args);

    if (options.error.isNotEmpty())
    {
        std::cerr << options.error << std::endl;
        printUsage();
        return 2;
    }

    if (options.help)
    {
        printUsage();
        return 0;
    }

    std::cout << "ORV4 " << orv::versionString << std::endl;

    ConsoleLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    int status = 0;

    {
        const bool simulated = options.simulated;
        auto network = simulated ? makeSimulatedNetwork (options.scenario) : nullptr;

        if (simulated && network == nullptr)
        {
            juce::Logger::setCurrentLogger (nullptr);
            return 2;
        }

        // The simulated devices answer at once, so their waits need not take real time.
        sim::SimSleeper simulatedTime;
        std::shared_ptr<HidTransport> transport = network;

        if (!simulated)
            transport = std::make_shared<HidApiTransport>();

        // The link's own thread keeps retrying the real adapter; here one attempt is made at once.
        kvnKNetEngine engine (transport, simulated ? static_cast<Sleeper&> (simulatedTime) : Sleeper::system(),
                              !simulated);

        if (!engine.getLink().connect())
        {
            std::cout << "No KNet adapter found." << std::endl;
            status = 1;
        }
        else
        {
            std::cout << "Adapter kind: " << engine.probeAdapter() << std::endl;

            if (simulated)
            {
                status = demonstrate (engine, *network);
            }
            else
            {
                // Only discovery: the master level is left alone, so listing the nodes never changes what they play.
                std::cout << (engine.discoverNodes() ? "New nodes were addressed." : "No new node answered.")
                          << std::endl;
                printNodeTable (engine);
            }
        }
    }

    juce::Logger::setCurrentLogger (nullptr);
    return status;
}
