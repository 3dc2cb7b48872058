// Feeds arbitrary bytes to the text response reader as a ".tt" file, with each of its row rules.
// Nothing may crash or hang; the rows that come out are finite, rising, bounded in number and,
// with the subwoofer limit, below 200 Hz.
#include "calibration/ResponseReaders.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>

namespace
{
using FuzzChecks::check;

void readWith (const uint8_t* data, size_t size, ResponseReaders::TextRowRules rules)
{
    juce::MemoryInputStream stream (data, size, false);
    const auto rows = ResponseReaders::readTextResult (stream, [&] (const juce::String&) { return rules; });

    check (rows.size() <= static_cast<size_t> (ResponseReaders::maxRows));
    float last = 0.0f;

    for (const auto& row : rows)
    {
        check (std::isfinite (row.frequencyHz) && std::isfinite (row.measuredDb) && std::isfinite (row.filterSumDb) &&
               std::isfinite (row.correctedDb));
        check (row.frequencyHz > last);
        check (!rules.subwooferLimit || row.frequencyHz < ResponseReaders::subwooferLimitHz);
        check (!rules.wooferExtensionOrder || row.measuredDb == row.correctedDb);
        last = row.frequencyHz;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();
    readWith (data, size, {false, false});
    readWith (data, size, {true, true});
    return 0;
}
