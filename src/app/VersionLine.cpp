/*
 * Turns version-check answers into a translated status and joins it to the version text.
 */
#include "app/VersionLine.h"

namespace VersionLine
{
juce::String status (const Check& check, JobStop cancel)
{
    // Calling an empty std::function would throw.
    if (check == nullptr)
        return TRANS ("(No cloud connection)");

    if (check (cancel) == "yes")
        return TRANS ("(Update available)");

    // The first answer no longer counts here: "no" and then "" gives "(No cloud connection)".
    return !cancel.requested() && check (cancel) == "no" ? TRANS ("(Up-to-date)") : TRANS ("(No cloud connection)");
}

juce::String line (const juce::String& version, const juce::String& status)
{
    return TRANS ("ORV Version:") + " " + version + (status.isNotEmpty() ? " " + status : juce::String());
}
} // namespace VersionLine
