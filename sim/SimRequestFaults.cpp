/*
 * Finds the first scripted fault, in list order, that names the request or the wildcard, and uses
 * up one of its times.
 */
#include "sim/SimRequestFaults.h"

namespace sim
{
const juce::String SimRequestFaults::anyRequest ("*");

std::optional<SimRequestFaults::Scripted> SimRequestFaults::take (const juce::String& requestName)
{
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
    {
        if (entry->name != anyRequest && entry->name != requestName)
            continue;

        // Copied first, because erasing destroys the entry.
        auto taken = *entry;

        // A count of zero or below is not reduced, so that entry stays.
        if (entry->times > 0 && --entry->times == 0)
            entries.erase (entry);

        return taken;
    }

    return std::nullopt;
}
} // namespace sim
