// The command-line program: opens the KNet link (the real adapter, or a simulated network with
// --sim), probes the adapter, discovers and addresses the nodes and prints the node table.
// The application window replaces it.

#include "network/HidApiTransport.h"
#include "network/kvnKNetEngine.h"
#include "sim/Scenario.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
/** Log lines go to the terminal. */
class ConsoleLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override { std::cout << "  log: " << message << std::endl; }
};

void printUsage()
{
    std::cout << "usage: orv4                     use the adapter on USB\n"
                 "       orv4 --sim [scenario]    use a simulated network (default: the demo scenario)\n";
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

std::shared_ptr<HidTransport> makeTransport (const juce::StringArray& args, bool& simulated)
{
    simulated = args.contains ("--sim");

    if (!simulated)
        return std::make_shared<HidApiTransport>();

    const int index = args.indexOf ("--sim");
    const auto scenarioFile = index + 1 < args.size()
                                  ? juce::File::getCurrentWorkingDirectory().getChildFile (args[index + 1])
                                  : sim::Scenario::findDataDirectory().getChildFile ("scenarios/demo.json");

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
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        printUsage();
        return 0;
    }

    std::cout << "ORV4 4.2.2" << std::endl;

    ConsoleLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    int status = 0;

    {
        bool simulated = false;
        auto transport = makeTransport (args, simulated);

        if (transport == nullptr)
        {
            juce::Logger::setCurrentLogger (nullptr);
            return 2;
        }

        // The link's own thread keeps retrying the real adapter; here one attempt is made at once.
        kvnKNetEngine engine (transport, Sleeper::system(), !simulated);

        if (!engine.getLink().connect())
        {
            std::cout << "No KNet adapter found." << std::endl;
            status = 1;
        }
        else
        {
            std::cout << "Adapter kind: " << engine.probeAdapter() << std::endl;
            // Only discovery: the master level is left alone, so listing the nodes never changes what they play.
            std::cout << (engine.discoverNodes() ? "New nodes were addressed." : "No new node answered.") << std::endl;
            printNodeTable (engine);
        }
    }

    juce::Logger::setCurrentLogger (nullptr);
    return status;
}
