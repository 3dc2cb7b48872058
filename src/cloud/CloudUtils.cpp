#include "cloud/CloudUtils.h"

namespace Utils
{
bool Logout (juce::PropertiesFile& userSettings)
{
    userSettings.setValue ("LoginID", juce::String());
    return userSettings.getValue ("LoginID").isEmpty();
}

juce::String CheckForNewVersion()
{
    return {};
}

juce::String CheckUserSpace (const juce::String&)
{
    return {};
}
} // namespace Utils
