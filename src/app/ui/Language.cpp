#include "app/ui/Language.h"

namespace Utils
{
void ApplyLanguage (juce::PropertiesFile* userSettings)
{
    const auto language = userSettings != nullptr ? userSettings->getValue ("language") : juce::String();

    if (language.isNotEmpty() && !language.equalsIgnoreCase ("English"))
        juce::Logger::writeToLog ("Language " + language + " is not available; English is used");

    juce::LocalisedStrings::setCurrentMappings (nullptr); // English: the texts as written
}
} // namespace Utils
