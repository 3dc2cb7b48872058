// Reads arbitrary text as a simulator scenario, the file --sim is given: the reader refuses what it
// does not understand with a reason, and a scenario it takes builds a network within the bounds it
// promises (at most one device for each bus address, an identification hold within its range).
//   build-asan/fuzz_scenario fuzz/corpus/scenario -max_total_time=20

#include "sim/Scenario.h"
#include "fuzz/common/FuzzChecks.h"
#include "platform/TextDecoding.h"

namespace
{
const sim::SimCatalogue& catalogue()
{
    static const sim::SimCatalogue loaded = []
    {
        sim::SimCatalogue c;
        c.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
        return c;
    }();
    return loaded;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using FuzzChecks::check;
    FuzzChecks::silenceLog();

    sim::Scenario scenario;
    const auto result = scenario.loadFromJson (TextDecoding::fromBytes (data, size), catalogue());

    if (result.failed())
    {
        check (result.getErrorMessage().isNotEmpty());
        return 0;
    }

    check (scenario.getDevices().size() <= static_cast<size_t> (sim::Scenario::maxDevices));
    const auto network = scenario.makeNetwork();
    check (network->getNumDevices() == static_cast<int> (scenario.getDevices().size()));

    const int hold = network->getIdentificationHoldMs();
    check (hold >= 0 && hold <= sim::Scenario::longestIdentificationHoldMs);
    return 0;
}
