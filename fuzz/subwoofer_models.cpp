// Feeds arbitrary bytes to the first-generation subwoofer, TK subwoofer and TK monitor channel
// models (the first byte chooses the class): as a setup section and as an optimiser result text.
// Nothing may crash, read out of bounds or hang; the values a model holds afterwards are finite,
// its filters draw finitely, and its section, once written, reads back to the same text.
#include "devices/models/SubwooferGen1.h"
#include "devices/models/TKMonitorGen1.h"
#include "devices/models/TKSubwooferGen1.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<DeviceModel> makeModel (uint8_t choice)
{
    switch (choice % 3)
    {
    case 0:
        return std::make_unique<SubwooferGen1>();
    case 1:
        return std::make_unique<TKSubwooferGen1>();
    default:
        return std::make_unique<TKMonitorGen1>();
    }
}

juce::MemoryBlock writeSection (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    check (model.writeSetupSection (out));
    return out.getMemoryBlock();
}

void checkValues (DeviceModel& model)
{
    check (std::isfinite (model.getLevel()) && std::isfinite (model.getDelay()));
    check (std::isfinite (model.getCalibrationLevel()));

    for (const auto& section : model.getActiveFilters())
    {
        check (std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2));
        check (std::isfinite (section.a0) && std::isfinite (section.a1) && std::isfinite (section.a2));
        check (std::isfinite (section.getMagnitudeDb (50.0f)));
    }

    // Offline and without an engine: nothing is sent, nothing breaks (a channel without a valid
    // output says so in the log).
    model.sendAllSettings();
    model.setFlat (true);
}

/** The models log what they leave out; the fuzzer does not need to read it. */
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    if (size == 0)
        return 0;

    const auto choice = data[0];
    ++data;
    --size;

    auto model = makeModel (choice);
    juce::MemoryInputStream in (data, size, false);
    model->readSetupSection (in);
    checkValues (*model);

    // One write normalises the values to their written form; from then on writing and reading
    // change nothing.
    const auto first = writeSection (*model);
    auto once = makeModel (choice);
    juce::MemoryInputStream firstIn (first, false);
    check (once->readSetupSection (firstIn));

    const auto second = writeSection (*once);
    auto twice = makeModel (choice);
    juce::MemoryInputStream secondIn (second, false);
    check (twice->readSetupSection (secondIn));
    check (writeSection (*twice) == second);

    auto imported = makeModel (choice);
    juce::MemoryInputStream text (data, size, false);
    check (imported->importCalibrationText (text));
    checkValues (*imported);
    return 0;
}
