// Feeds arbitrary bytes to the setup-section readers of the second-generation monitors: nothing may
// crash, read out of bounds or hang; what the model holds afterwards writes as a section that reads
// back to the same text, and every value it sends or draws is finite.
#include "devices/models/ThreewayGen2.h"
#include "devices/models/TwowayGen2.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

juce::MemoryBlock writeSection (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    check (model.writeSetupSection (out));
    return out.getMemoryBlock();
}

void checkFilters (DeviceModel& model)
{
    for (const auto& section : model.getActiveFilters())
    {
        check (std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2));
        check (std::isfinite (section.a0) && std::isfinite (section.a1) && std::isfinite (section.a2));
        check (std::isfinite (section.getMagnitudeDb (1000.0f)));

        const auto wire = Gen2FilterBank::computeWireCoefficients (section, Gen2FilterBank::ShelfSlope::plain);
        check (wire.has_value());
    }
}

template <typename Model> void readAndWriteBack (const uint8_t* data, size_t size)
{
    Model model;
    juce::MemoryInputStream in (data, size, false);
    model.readSetupSection (in);
    check (std::isfinite (model.getLevel()) && std::isfinite (model.getDelay()));
    checkFilters (model);
    model.sendAllSettings(); // offline and without an engine: nothing to send, nothing to break

    // One write normalises the values to their written form (six significant digits, leading
    // integers); from then on writing and reading change nothing.
    const auto first = writeSection (model);
    Model once;
    juce::MemoryInputStream firstIn (first, false);
    check (once.readSetupSection (firstIn));

    const auto second = writeSection (once);
    Model twice;
    juce::MemoryInputStream secondIn (second, false);
    check (twice.readSetupSection (secondIn));
    check (writeSection (twice) == second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    readAndWriteBack<TwowayGen2> (data, size);
    readAndWriteBack<ThreewayGen2> (data, size);
    return 0;
}
