#pragma once

#include "devices/DeviceModel.h"

#include <juce_core/juce_core.h>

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

/** One write normalises a model's values to their written form (six significant digits, leading
    integers); from then on writing and reading change nothing. */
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
