/*
 * Checks the names given to setups and maps a setup's name to its file and its data folder.
 * withExtension and dataFolderOf work on the whole file name, so dots inside a name survive.
 */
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

//==============================================================================
namespace
{
bool endsInExtension (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (SetupFileName::extension);
}
} // namespace

juce::String SetupFileName::nameOf (const juce::File& setupFile)
{
    const auto fileName = setupFile.getFileName();
    // Only the four characters of the extension are cut: "Room 1.2.TYR" gives "Room 1.2", and a
    // file named just "Room 1.2" keeps its ".2".
    return endsInExtension (fileName) ? fileName.dropLastCharacters (juce::String (extension).length()) : fileName;
}

juce::File SetupFileName::withExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || endsInExtension (chosen.getFileName()))
        return chosen;

    // The extension is appended, not swapped in: "Room 1.2" becomes "Room 1.2.tyr", where
    // replacing an extension would give "Room 1.tyr".
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}

juce::File SetupFileName::dataFolderOf (const juce::File& setupFile)
{
    return setupFile == juce::File() ? juce::File() : setupFile.getSiblingFile ("_" + nameOf (setupFile));
}
