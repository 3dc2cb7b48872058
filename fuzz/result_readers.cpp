// Feeds arbitrary bytes to the calibration result readers: the optimiser result text, the
// RoomFit object reader (on whatever the guarded JSON parser makes of the bytes, and on each
// element of a top-level array) and the RoomFit2 file reader. Nothing may crash, read out of
// bounds, hang or overflow; every number that comes out is finite and every placed section
// lies inside its set.
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "devices/results/RoomFit2Result.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
using FuzzChecks::check;

void checkFinite (std::optional<float> value)
{
    check (!value.has_value() || std::isfinite (*value));
}

void checkText (const CalibrationTextResult& result)
{
    for (const auto value : {result.timeOfFlightSeconds, result.levelDb, result.shelfOffsetDb})
        checkFinite (value);

    for (const auto& notch : result.notches)
        for (const auto value : {notch.frequencyHz, notch.gainDb, notch.q})
            checkFinite (value);

    for (const auto& shelf : result.shelves)
        for (const auto value : {shelf.frequencyHz, shelf.gainDb})
            checkFinite (value);

    (void)result.levelAfterShelfOffsets (0.0, -3.0);
}

void checkRoomFit (const juce::var& value)
{
    const auto result = RoomFitResult::read (value);
    check (result.isReadable == ResultJson::isObject (value));
    check (std::isfinite (result.delaySeconds) && std::isfinite (result.levelCorrectionDb));

    for (const auto& filter : result.filters)
        check (std::isfinite (filter.frequencyHz) && std::isfinite (filter.gainDb) && std::isfinite (filter.q));
}

void checkRoomFit2 (const RoomFit2Result& result)
{
    check (std::isfinite (result.flatnessRating) && std::isfinite (result.correlationRating));
    check (result.hasFilterGroups || result.placements.empty());

    // Entries: BW and FW 0 to 19, ROOM 0 to 21; one placement per entry, in order.
    constexpr int lastEntry[] = {19, 19, 21};
    int previous = -1;

    for (const auto& placement : result.placements)
    {
        const auto set = static_cast<int> (placement.set);
        const auto& section = placement.section;
        check (set >= 0 && set <= 2);
        check (section.entry >= 0 && section.entry <= lastEntry[set]);
        check (set * 100 + section.entry > previous);
        previous = set * 100 + section.entry;

        check (section.sampleRate == RoomFit2Result::sampleRateHz);
        check (std::isfinite (section.frequency) && std::isfinite (section.gain) && std::isfinite (section.q));
        for (const auto coefficient : section.getCoefficients())
            check (std::isfinite (coefficient));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzChecks::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream text (data, size, false);
    checkText (CalibrationTextResult::read (text));

    juce::MemoryInputStream document (data, size, false);
    juce::var parsed;

    if (ResultJson::parse (document, parsed).wasOk())
    {
        checkRoomFit (parsed);

        if (const auto* elements = parsed.getArray())
            for (const auto& element : *elements)
                checkRoomFit (element);
    }

    juce::MemoryInputStream file (data, size, false);
    checkRoomFit2 (RoomFit2Result::read (file));
    return 0;
}
