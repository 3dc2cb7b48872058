// Feeds arbitrary bytes to the setup-section readers of the second-generation monitors: nothing may
// crash, read out of bounds or hang; what the model holds afterwards writes as a section that reads
// back to the same text, and every value it sends or draws is finite.
#include "devices/models/ThreewayGen2.h"
#include "devices/models/TwowayGen2.h"
#include "fuzz/common/FuzzChecks.h"

#include <cstdint>

namespace
{
template <typename Model> void readAndWriteBack (const uint8_t* data, size_t size)
{
    Model model;
    juce::MemoryInputStream in (data, size, false);
    model.readSetupSection (in);
    FuzzChecks::checkValuesAndFilters (model);
    model.sendAllSettings(); // offline and without an engine: nothing to send, nothing to break
    FuzzChecks::checkSectionRoundTrip (model);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();
    readAndWriteBack<TwowayGen2> (data, size);
    readAndWriteBack<ThreewayGen2> (data, size);
    return 0;
}
