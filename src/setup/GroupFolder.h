#pragma once

#include <juce_core/juce_core.h>

/** Where a group's calibration files live: one folder inside the setup's data folder, named after
    the group. Group names come from the pages and from setup files, so a name becomes a folder
    only when it cannot lead anywhere else: every operation on a group's folder goes through here. */
namespace GroupFolder
{
/** The longest name a folder may have on the file systems we write to (NAME_MAX). */
constexpr int maxNameBytes = 255;

/** True when the group's name may name its folder: a valid setup name (Utils::IsValidSetupName),
    not "." or "..", and at most maxNameBytes bytes of UTF-8. */
bool hasFolder (const juce::String& groupName);

/** The group's folder in the data folder. Nothing, with a log line, when the data folder is
    nothing, the name gives no folder (hasFolder), or something of that name exists that is a
    symbolic link or does not resolve to a direct child of the data folder. The folder need not
    exist. */
juce::File of (const juce::File& dataFolder, const juce::String& groupName);

/** Deletes the folder with everything in it, following no symbolic link (a link is removed,
    never what it points at). True when nothing is left at the path; false for nothing. */
bool deleteTree (const juce::File& folder);
} // namespace GroupFolder
