#pragma once

#include <juce_core/juce_core.h>

/** The rule for the names a user gives setups (and groups, whose names become folder names):
    not empty, no white space before or after, and none of the characters that some file system
    refuses in a file name or that the program's own paths and texts give a meaning. */
namespace Utils
{
/** The characters no setup name may hold, in their display order. */
inline constexpr const char* invalidSetupNameCharacters = "\\/:*?|<>\"#%&{}$!'@+=`";

/** True when the name is not empty, has no white space at either end and holds none of the
    invalid characters. */
bool IsValidSetupName (const juce::String& name);

/** The invalid characters separated by one blank, as the error messages show them after a line
    break. */
juce::String getInvalidSetupNameCharactersText();

/** The message with which the save dialogs refuse a name: the fixed text (translated), a line
    break and the character list. */
juce::String getInvalidSetupNameMessage();
} // namespace Utils
