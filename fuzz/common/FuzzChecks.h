#pragma once

#include "devices/DeviceModel.h"
#include "devices/Gen2FilterBank.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>

/** What the fuzz targets of the readers and models share. */
namespace FuzzChecks
{
/** A broken expectation stops the run at once, so that libFuzzer keeps the input. */
inline void check (bool condition)
{
    if (!condition)
        std::abort();
}

/** Readers log every file they refuse; the fuzzer would spend its time printing. */
inline void silenceLog()
{
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
}

inline juce::MemoryBlock writeSection (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    check (model.writeSetupSection (out));
    return out.getMemoryBlock();
}

/** Level, delay and every section of the graph are finite, and every graph section has wire
    coefficients. */
inline void checkValuesAndFilters (DeviceModel& model)
{
    check (std::isfinite (model.getLevel()) && std::isfinite (model.getDelay()));

    for (const auto& section : model.getActiveFilters())
    {
        check (std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2));
        check (std::isfinite (section.a0) && std::isfinite (section.a1) && std::isfinite (section.a2));
        check (std::isfinite (section.getMagnitudeDb (1000.0f)));

        const auto wire = Gen2FilterBank::computeWireCoefficients (section, Gen2FilterBank::ShelfSlope::plain);
        check (wire.has_value());
    }
}

/** One write normalises a model's values to their written form (six significant digits, leading
    integers, fifteen decimals); from then on writing and reading change nothing. */
template <typename Model> void checkSectionRoundTrip (Model& model)
{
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
} // namespace FuzzChecks
