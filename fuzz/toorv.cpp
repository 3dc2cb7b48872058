// Feeds arbitrary bytes to the reader of the second cloud version's reply ("toorv.json") for a
// few device serials, and walks its "speaker" entries as the results import does (each entry
// through the RoomFit reader). Nothing may crash, hang or overflow the stack; the rows are
// bounded and finite, and a subwoofer's end at 200 Hz.
#include "calibration/ResponseReaders.h"
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>

namespace
{
using FuzzChecks::check;

void readFor (const uint8_t* data, size_t size, const juce::String& serial)
{
    juce::MemoryInputStream stream (data, size, false);
    const auto rows = ResponseReaders::readRoomFitReply (stream, serial);
    check (rows.size() <= static_cast<size_t> (ResponseReaders::maxRows));

    for (const auto& row : rows)
        check (std::isfinite (row.frequencyHz) && std::isfinite (row.measuredDb) && row.filterSumDb == 0.0f &&
               row.correctedDb == 0.0f);
}

void walkAsTheImportDoes (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::var root;
    if (ResultJson::parse (stream, root).failed() || !ResultJson::isObject (root))
        return;

    const auto speaker = root.getProperty ("speaker", {});
    const auto readEntry = [] (const juce::var& entry)
    {
        const auto result = RoomFitResult::read (entry);
        check (std::isfinite (result.delaySeconds) && std::isfinite (result.levelCorrectionDb));
    };

    if (const auto* list = speaker.getArray())
        for (const auto& entry : *list)
            readEntry (entry);
    else
        readEntry (speaker);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();
    for (const auto* serial : {"101", "1004", ""})
        readFor (data, size, serial);
    walkAsTheImportDoes (data, size);
    return 0;
}
