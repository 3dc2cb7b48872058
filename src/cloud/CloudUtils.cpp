/*
 * Tells whether the service offers a newer program version, and clears the stored login id on
 * logout. A reply must pass IsVersionText before it is compared, because CompareVersions accepts
 * arbitrary characters. No state is kept between calls.
 */
#include "cloud/CloudUtils.h"

namespace Utils
{
namespace
{
constexpr int httpOk = 200;
constexpr int longestNumber = 9; // digits of one version number

juce::StringArray versionNumbers (const juce::String& text)
{
    return juce::StringArray::fromTokens (text.trim(), ".", "");
}
} // namespace

bool Logout (juce::PropertySet& userSettings)
{
    userSettings.setValue ("LoginID", juce::String());
    return userSettings.getValue ("LoginID").isEmpty();
}

bool IsVersionText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > longestVersionText)
        return false;

    // A doubled dot, as in "4..2", leaves an empty piece and is refused. Nine digits at most keep
    // an accepted number far below the clamp in CompareVersions.
    for (const auto& number : versionNumbers (trimmed))
        if (number.isEmpty() || number.length() > longestNumber || !number.containsOnly ("0123456789"))
            return false;

    return true;
}

bool IsNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (!IsVersionText (candidate) || !IsVersionText (current))
        return false;

    return CompareVersions (candidate.trim(), current.trim()) > 0;
}

int CompareVersions (const juce::String& a, const juce::String& b)
{
    constexpr juce::int64 partLimit = 1000000000000000LL;
    constexpr int decimalBase = 10;
    const auto partAt = [] (juce::String::CharPointerType& p)
    {
        juce::int64 x = 0;

        // Clamping at each digit keeps the next multiplication by ten within 64 bits, however long
        // the part is.
        for (; !p.isEmpty() && *p != '.'; ++p)
            x = juce::jlimit (-partLimit, partLimit, decimalBase * x + (static_cast<juce::int64> (*p) - '0'));

        if (!p.isEmpty())
            ++p; // the "."
        return x;
    };

    auto i = a.getCharPointer();
    auto j = b.getCharPointer();

    // The loop runs until both texts are used up; an exhausted one keeps yielding 0. For "4.2.10"
    // and "4.2.9" the first two rounds tie and the third compares 10 with 9, giving 1.
    while (!i.isEmpty() || !j.isEmpty())
    {
        const auto x = partAt (i);
        const auto y = partAt (j);

        if (x != y)
            return x > y ? 1 : -1;
    }

    return 0;
}

juce::String CheckForNewVersion (HttpClient& http, const juce::String& roomCalibrationRoot,
                                 const juce::String& currentVersion, int timeoutMs, const HttpOptions& options)
{
    const auto address = roomCalibrationRoot + newestVersionScript;
    const auto reply = http.get (address, {}, timeoutMs, options);

    if (!reply.opened || reply.status != httpOk)
    {
        juce::Logger::writeToLog ("Using URL " + address + " failed!");
        return {};
    }

    if (reply.body.trim().isEmpty())
        return {};

    if (!IsVersionText (reply.body))
    {
        juce::Logger::writeToLog ("The reply of " + address + " is not a version (" +
                                  juce::String (reply.body.length()) + " characters)");
        return {};
    }

    // A currentVersion that is not a version text also gives "no", since IsNewerVersion is then
    // false.
    return IsNewerVersion (reply.body, currentVersion) ? "yes" : "no";
}
} // namespace Utils
