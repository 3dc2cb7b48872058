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

/** How a setup's name and its files go together, for every place that derives one from the other:
    the setup "<name>" is the file "<name>.tyr" with the data folder "_<name>" beside it, whatever
    dots the name holds ("Room 1.2" is "Room 1.2.tyr" and "_Room 1.2"). */
namespace SetupFileName
{
inline constexpr const char* extension = ".tyr";
inline constexpr const char* pattern = "*.tyr";

/** The setup's name of a file: its file name without a final ".tyr" (in any case); the whole file
    name when it does not end in ".tyr". */
juce::String nameOf (const juce::File& setupFile);

/** The setup file of a chosen file: the file itself when its name ends in ".tyr", else the file of
    its whole name with ".tyr" added, beside it. Nothing for nothing. */
juce::File withExtension (const juce::File& chosen);

/** The data folder beside the file: "_" and the setup's name. Nothing for nothing. */
juce::File dataFolderOf (const juce::File& setupFile);
} // namespace SetupFileName
