#include "cloud/CloudUtils.h"

namespace Utils
{
namespace
{
constexpr int httpOk = 200;
constexpr int longestNumber = 9; // digits of one version number; keeps the numbers within an int

juce::StringArray versionNumbers (const juce::String& text)
{
    return juce::StringArray::fromTokens (text.trim(), ".", "");
}
} // namespace

bool Logout (juce::PropertiesFile& userSettings)
{
    userSettings.setValue ("LoginID", juce::String());
    return userSettings.getValue ("LoginID").isEmpty();
}

bool IsVersionText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > longestVersionText)
        return false;

    for (const auto& number : versionNumbers (trimmed))
        if (number.isEmpty() || number.length() > longestNumber || !number.containsOnly ("0123456789"))
            return false;

    return true;
}

bool IsNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (!IsVersionText (candidate) || !IsVersionText (current))
        return false;

    const auto a = versionNumbers (candidate);
    const auto b = versionNumbers (current);

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const int x = a[i].getIntValue(); // a missing number reads 0: "4.3" is "4.3.0"
        const int y = b[i].getIntValue();

        if (x != y)
            return x > y;
    }

    return false;
}

juce::String CheckForNewVersion (HttpClient& http, const juce::String& roomCalibrationRoot,
                                 const juce::String& currentVersion, int timeoutMs)
{
    const auto address = roomCalibrationRoot + newestVersionScript;
    const auto reply = http.get (address, {}, timeoutMs);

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

    return IsNewerVersion (reply.body, currentVersion) ? "yes" : "no";
}

juce::String CheckUserSpace (const juce::String&)
{
    return {};
}
} // namespace Utils
