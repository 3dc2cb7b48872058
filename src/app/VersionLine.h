#pragma once

#include "platform/JobStop.h"
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The About page's version line: "ORV Version: 4.2.2 (Up-to-date)". */
namespace VersionLine
{
/** One version check: "yes" (a newer version exists), "no", or "" without an answer; the flag
    ends its request. */
using Check = std::function<juce::String (JobStop cancel)>;

/** The translated status after at most two checks: "yes" at the first gives "(Update available)";
    otherwise a second check decides: "no" gives "(Up-to-date)", anything else "(No cloud
    connection)". No second check once the flag is set. */
juce::String status (const Check& check, JobStop cancel);

/** The translated "ORV Version:", the version and the status, blank-separated. */
juce::String line (const juce::String& version, const juce::String& status);
} // namespace VersionLine
