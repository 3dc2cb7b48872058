#include "setup/GroupFolder.h"

#include "setup/SetupNames.h"

#include <climits>
#include <cstdlib>

namespace
{
/** The path with every symbolic link resolved; nothing when it does not exist. */
juce::File resolved (const juce::File& file)
{
    char buffer[PATH_MAX];
    const char* real = ::realpath (file.getFullPathName().toRawUTF8(), buffer);
    return real == nullptr ? juce::File() : juce::File (juce::String::fromUTF8 (real));
}
} // namespace

bool GroupFolder::hasFolder (const juce::String& groupName)
{
    return Utils::IsValidSetupName (groupName) && groupName != "." && groupName != ".." &&
           static_cast<int> (groupName.getNumBytesAsUTF8()) <= maxNameBytes;
}

juce::File GroupFolder::of (const juce::File& dataFolder, const juce::String& groupName)
{
    if (dataFolder == juce::File())
        return {};

    if (!hasFolder (groupName))
    {
        juce::Logger::writeToLog ("\tThe group name " + groupName.quoted() + " gives no data folder");
        return {};
    }

    const auto folder = dataFolder.getChildFile (groupName);

    if (folder.getParentDirectory() != dataFolder)
    {
        juce::Logger::writeToLog ("\tThe group name " + groupName.quoted() + " gives no data folder");
        return {};
    }

    // Something that already stands there must be the data folder's own child, not a way out.
    if (folder.isSymbolicLink() || (folder.exists() && resolved (folder).getParentDirectory() != resolved (dataFolder)))
    {
        juce::Logger::writeToLog ("\tThe data folder of group " + groupName.quoted() + " leads out of " +
                                  dataFolder.getFullPathName() + ": not used");
        return {};
    }

    return folder;
}

bool GroupFolder::deleteTree (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    // JUCE's recursive delete without following links removes a link itself, never its target.
    folder.deleteRecursively (false);
    return !folder.exists() && !folder.isSymbolicLink();
}
