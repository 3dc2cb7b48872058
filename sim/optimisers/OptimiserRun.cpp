/*
 * Gives an optimiser run its scripted behaviour, its messages and its response files. The
 * constructor reads an optional fault script from the working folder once, and the const methods
 * then act on what it set: they fail, stop or slow the run and return the exit code to pass on.
 * The ResponseText functions build the tab-separated table, cut it in half and write it.
 */
#include "sim/optimisers/OptimiserRun.h"

#include "devices/sections/SetupText.h"

#include <cstdlib>
#include <iostream>

namespace sim::optimisers
{
namespace
{
constexpr int hangPollMs = 1000;
constexpr int64_t maxFaultFileBytes = 4096;

// The match is exact and case-sensitive; an unknown word means no fault.
OptimiserRun::Fault faultOf (const juce::String& text)
{
    if (text == "fail")
        return OptimiserRun::Fault::fail;
    if (text == "halfway")
        return OptimiserRun::Fault::halfway;
    if (text == "hang")
        return OptimiserRun::Fault::hang;
    if (text == "crash")
        return OptimiserRun::Fault::crash;
    return OptimiserRun::Fault::none;
}
} // namespace

OptimiserRun::OptimiserRun (juce::String programName, juce::File workingFolder)
    : name (std::move (programName)), folder (std::move (workingFolder))
{
    const auto script = folder.getChildFile (faultFileName);
    // Without a usable script the members keep their defaults.
    if (!script.existsAsFile() || script.getSize() > maxFaultFileBytes)
        return;

    juce::StringArray lines;
    lines.addLines (script.loadFileAsString());

    for (const auto& line : lines)
    {
        // The comment is cut off first, so a value cannot contain "#". The split is at the first
        // "=": "message = a=b # x" gives the key "message" and the value "a=b".
        const auto content = line.upToFirstOccurrenceOf ("#", false, false).trim();
        const auto key = content.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = content.fromFirstOccurrenceOf ("=", false, false).trim();

        // A later line replaces an earlier one with the same key, and unknown keys are ignored.
        // The pace is held between 0 and 60000 ms.
        if (key == "fault")
            fault = faultOf (value);
        else if (key == "message")
            failureMessage = value;
        else if (key == "pace_ms")
            paceMs = juce::jlimit (0, 60000, SetupText::parseLeadingInt (value));
    }
}

int OptimiserRun::fail (const juce::String& reason) const
{
    say (reason);
    folder.getChildFile (errorFileName).replaceWithText (reason);
    return exitFailed;
}

int OptimiserRun::failAsScripted() const
{
    return fail (failureMessage.isNotEmpty() ? failureMessage : name + " failed: simulated failure");
}

// Returns only for a fault other than hang or crash: a hang sleeps for ever and a crash aborts the
// process.
int OptimiserRun::stopAsScripted() const
{
    if (fault == Fault::hang)
    {
        say ("hanging");
        for (;;)
            juce::Thread::sleep (hangPollMs);
    }

    if (fault == Fault::crash)
    {
        say ("crashing");
        std::abort();
    }

    say ("stopped halfway");
    return exitStopped;
}

void OptimiserRun::pace() const
{
    if (paceMs > 0)
        juce::Thread::sleep (paceMs);
}

void OptimiserRun::say (const juce::String& text) const
{
    // std::endl flushes, so the line is out before a hang or an abort follows.
    std::cout << name << ": " << text << std::endl;
}

//==============================================================================
juce::String formatNumber (double value)
{
    return SetupText::formatDecimal (value);
}

juce::String ResponseText::make (const juce::String& serialText, const Response& field2, const Response& field3,
                                 const Response& field4)
{
    const auto& axis = FlatResponse::frequencies();
    juce::String text;
    text.preallocateBytes (axis.size() * 40);
    text << serialText << ".gtd\r\n";

    for (size_t i = 0; i < axis.size(); ++i)
        text << formatNumber (axis[i]) << "\t" << formatNumber (field2[i]) << "\t" << formatNumber (field3[i]) << "\t"
             << formatNumber (field4[i]) << "\r\n";

    text << closingLine << "\r\n";
    return text;
}

juce::String ResponseText::halfOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    const auto rows = (lines.size() - 2) / 2;

    juce::String half;
    for (int i = 0; i <= rows; ++i)
        half << lines[i] << "\r\n";

    const auto& next = lines[rows + 1];
    return half + next.substring (0, next.length() / 2);
}

bool ResponseText::rewrite (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return false;

    // JUCE opens an existing file at its end, so the stream has to go back to the start and
    // truncate, or the text would be appended.
    out.setPosition (0);
    out.truncate();
    out.writeText (text, false, false, nullptr);
    // Flushing first lets the status cover text still held in the buffer.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace sim::optimisers
