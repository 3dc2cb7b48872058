#include "setup/SetupNames.h"

bool Utils::IsValidSetupName (const juce::String& name)
{
    return name.isNotEmpty() && name == name.trim() && !name.containsAnyOf (invalidSetupNameCharacters);
}

juce::String Utils::getInvalidSetupNameCharactersText()
{
    juce::StringArray characters;

    for (const auto* c = invalidSetupNameCharacters; *c != 0; ++c)
        characters.add (juce::String::charToString (static_cast<juce::juce_wchar> (*c)));

    return characters.joinIntoString (" ");
}

juce::String Utils::getInvalidSetupNameMessage()
{
    return TRANS ("Setup name contains invalid charaters, please type in a name without special characters.") + "\n" +
           getInvalidSetupNameCharactersText();
}
