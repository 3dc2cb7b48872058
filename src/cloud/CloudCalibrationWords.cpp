/*
 * Turns the service's raw reply texts into the words and outcomes the calibration steps act on.
 * The functions keep no state and report unusable input through a fallback value, such as
 * "NoResponse", "0" or an empty optional.
 */
#include "cloud/CloudCalibrationWords.h"

namespace CloudCalibrationWords
{
namespace
{
bool isDigits (const juce::String& text)
{
    // Also true for an empty text, so parseWaitingNumber tests for that itself.
    return text.containsOnly ("0123456789");
}

bool isControl (juce::juce_wchar c)
{
    constexpr juce::juce_wchar firstPrintable = 0x20;
    constexpr juce::juce_wchar del = 0x7f;
    constexpr juce::juce_wchar lastC1 = 0x9f;
    return c < firstPrintable || (c >= del && c <= lastC1);
}
} // namespace

juce::String classifyServerStatus (const juce::String& state, const juce::String& count)
{
    const bool countIsFull = count == "FULL";

    if ((!countIsFull && !isDigits (count)) || (state != "FREE" && state != "BUSY"))
        return noResponse;

    if (countIsFull)
        return serverFull;

    // Compared as text: "FREE" with "3" reads as busy, and so does "FREE" with "00".
    if (state == "FREE" && count == "0")
        return serverFree;

    return serverBusy;
}

juce::String parseWaitingNumber (const juce::String& reply)
{
    return reply.isNotEmpty() && isDigits (reply) ? reply : juce::String (noWaitingNumber);
}

std::optional<juce::String> extractSessionId (const juce::String& reply)
{
    if (!reply.contains (sessionPrefix))
        return std::nullopt;

    // Text around the prefix stays in the id. "sessionid:ab12" gives "ab12", while a line feed at
    // the end would remain and make the control character check below refuse the id.
    const auto id = reply.replace (sessionPrefix, "");

    if (id.isEmpty() || id.length() > longestSessionId)
        return std::nullopt;

    for (auto p = id.getCharPointer(); !p.isEmpty(); ++p)
        if (isControl (*p))
            return std::nullopt;

    return id;
}

RunOutcome classifyRunReply (const CloudCalibrationPolicy& policy, const std::optional<juce::String>& reply)
{
    if (!reply.has_value())
        return RunOutcome::none;

    const auto word = reply->trim();

    if (word == policy.doneWord)
        return RunOutcome::done;

    if (policy.isFailureWord (word))
        return RunOutcome::failed;

    // Without the test for an empty running word, a blank reply would match it and read as
    // running.
    if (juce::String (policy.runningWord).isNotEmpty() && word == policy.runningWord)
        return RunOutcome::running;

    return RunOutcome::other;
}

juce::String cleanServerText (const juce::String& text)
{
    juce::String clean;
    clean.preallocateBytes (static_cast<size_t> (juce::jmin (text.length(), longestServerText)) + 1);
    int kept = 0;

    // The limit counts characters kept, not those dropped. A carriage return is dropped, so a CR
    // LF line end becomes a single line feed.
    for (auto p = text.getCharPointer(); !p.isEmpty() && kept < longestServerText; ++p)
    {
        const auto c = *p;

        if (isControl (c) && c != '\n' && c != '\t')
            continue;

        clean += c;
        ++kept;
    }

    return clean;
}
} // namespace CloudCalibrationWords
