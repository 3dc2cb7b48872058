#pragma once

#include "cloud/HttpClient.h"

#include <juce_data_structures/juce_data_structures.h>

/** The cloud helpers the controller and the menus use. */
namespace Utils
{
/** Stores an empty "LoginID"; true when it reads back "". */
bool Logout (juce::PropertySet& userSettings);

/** The script below the calibration service root that answers the newest program version. */
static constexpr const char* newestVersionScript = "getnewestorv4version.php";
static constexpr int newVersionTimeoutMs = 5000;
static constexpr int longestVersionText = 32; // a longer reply is no version

/** Asks the service for the newest version: "yes" when it is newer than currentVersion, "no" when
    it is not, "" when there is no usable answer (no reply, a status other than 200, an empty reply
    or one that is not a version such as "4.2.3"); a failed request logs "Using URL <address>
    failed!". Blocks the calling thread for the request: never call it on the message thread. */
juce::String CheckForNewVersion (HttpClient& http, const juce::String& roomCalibrationRoot,
                                 const juce::String& currentVersion, int timeoutMs = newVersionTimeoutMs,
                                 const HttpOptions& options = {});

/** True for a version text: numbers separated by single dots ("4.2.2"), at most longestVersionText
    characters, blanks and line ends around it ignored. */
bool IsVersionText (const juce::String& text);

/** True when candidate is a later version than current, by CompareVersions of the two trimmed
    texts ("4.2.10" is later than "4.2.9", "4.3" than "4.2.2"). False when either is no version text. */
bool IsNewerVersion (const juce::String& candidate, const juce::String& current);

/** 1 when a is newer than b, -1 when older, 0 when equal, walking the "."-separated parts of both
    at once: a missing part is 0 ("4.2" equals "4.2.0") and parts compare as numbers; characters are
    not checked, each adds its code minus the code of "0" (so "4.3\n" is older than "4.2.2"). A part
    is held within +-10^15, so that no text overflows it. */
int CompareVersions (const juce::String& a, const juce::String& b);
} // namespace Utils
