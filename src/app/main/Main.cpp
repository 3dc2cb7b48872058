// The program: a JUCE window on the real adapter, or on the simulated network with
// --sim [scenario.json] (default: every model, sim/data/scenarios/all-models.json).

#include "app/ui/ORVv4Application.h"
#include "sim/Scenario.h"

namespace
{
class Program final : public ORVv4Application
{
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

        Connections c;
        c.adapter = scenario.makeNetwork();
        c.knob = scenario.makePowerMate();
        return c;
    }
};
} // namespace

START_JUCE_APPLICATION (Program)
