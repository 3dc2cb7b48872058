// Feeds arbitrary bytes to a model's setup-section reader: nothing may crash, read out of bounds or
// hang; what the model holds afterwards writes as a section that reads back to the same text, and
// every value it sends or draws is finite.
#include "devices/models/TwowayGen2.h"
#include "fuzz/common/ModelSectionChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TwowayGen2 model;
    juce::MemoryInputStream in (data, size, false);
    model.readSetupSection (in);
    ModelSectionChecks::checkValuesAndFilters (model);
    model.sendAllSettings(); // offline and without an engine: nothing to send, nothing to break
    ModelSectionChecks::checkRoundTrip (model);
    return 0;
}
