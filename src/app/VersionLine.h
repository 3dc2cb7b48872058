#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The About page's version line: "ORV Version: 4.2.2 (Up-to-date)". */
namespace VersionLine
{
/** One version check: "yes" (a newer version exists), "no", or "" without an answer. */
using Check = std::function<juce::String()>;

/** The translated status after at most two checks: "yes" at the first gives "(Update available)";
    otherwise a second check decides: "no" gives "(Up-to-date)", anything else "(No cloud
    connection)". */
juce::String status (const Check& check);

/** The translated "ORV Version:", the version and the status, blank-separated. */
juce::String line (const juce::String& version, const juce::String& status);
} // namespace VersionLine
