// Feeds arbitrary bytes to a model's setup-section reader: nothing may crash, read out of bounds or
// hang; what the model holds afterwards writes as a section that reads back to the same text, and
// every value it sends or draws is finite.
#include "devices/models/TwowayGen2.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using FuzzChecks::check;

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TwowayGen2 model;
    juce::MemoryInputStream in (data, size, false);
    model.readSetupSection (in);
    check (std::isfinite (model.getLevel()) && std::isfinite (model.getDelay()));
    checkFilters (model);
    model.sendAllSettings(); // offline and without an engine: nothing to send, nothing to break
    FuzzChecks::checkSectionRoundTrip (model);
    return 0;
}
