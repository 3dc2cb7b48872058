#pragma once

#include "cloud/CloudCalibrationPolicy.h"

#include <optional>

/** The calibration service's reply words, read by pure functions (no request, no file). */
namespace CloudCalibrationWords
{
constexpr const char* serverFree = "ServerFree";
constexpr const char* serverBusy = "ServerBusy";
constexpr const char* serverFull = "ServerFull";
constexpr const char* noResponse = "NoResponse";
constexpr const char* noWaitingNumber = "0";
constexpr const char* sessionPrefix = "sessionid:";
constexpr int longestSessionId = 128;
constexpr int longestServerText = 2000;

/** "ServerFree", "ServerBusy", "ServerFull" or "NoResponse" from the server state ("FREE" or
    "BUSY") and the request count ("FULL" or decimal digits); exact and case-sensitive. */
juce::String classifyServerStatus (const juce::String& state, const juce::String& count);

/** The reply when it is one or more decimal digits (leading zeros kept), else "0": none. */
juce::String parseWaitingNumber (const juce::String& reply);

/** The session id of an upsert reply: the reply with every "sessionid:" removed, nothing else cut.
    None when the reply lacks "sessionid:" or the id is empty, longer than 128 characters or holds
    a control character. */
std::optional<juce::String> extractSessionId (const juce::String& reply);

enum class RunOutcome
{
    done,    // the done word: the result archive is ready
    failed,  // one of the three failure words: the service holds an error report
    running, // the running word of a result poll
    other,   // any other reply
    none     // no reply
};

/** How a run reply or result poll reply (trimmed first) reads for the client of the policy. */
RunOutcome classifyRunReply (const CloudCalibrationPolicy& policy, const std::optional<juce::String>& reply);

/** Server text made safe to store or show: control characters other than line feed and tab left
    out, at most 2000 characters. */
juce::String cleanServerText (const juce::String& text);
} // namespace CloudCalibrationWords
