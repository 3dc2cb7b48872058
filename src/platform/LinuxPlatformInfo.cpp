/*
 * Resolves user names and folder roots afresh on every call, so a changed variable or file shows
 * the next time. The environment is read through one replaceable function. A folder value counts
 * only as an absolute path; otherwise a fallback takes its place. The home folder comes first,
 * because the config folder's default builds on it, and the config folder in turn locates
 * user-dirs.dirs.
 */
#include "platform/LinuxPlatformInfo.h"

#include "platform/BoundedFileRead.h"

#include <cstdlib>

namespace
{
constexpr size_t maxUserDirsBytes = 64 * 1024; // user-dirs.dirs is a few lines; anything larger is not read

// An unset variable reads as an empty string, so callers treat unset and empty alike.
juce::String readEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

/** An absolute path only: XDG ignores relative ones. */
juce::File absoluteOr (const juce::String& path, const juce::File& fallback)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : fallback;
}
} // namespace

LinuxPlatformInfo::LinuxPlatformInfo() : LinuxPlatformInfo (readEnvironment) {}

LinuxPlatformInfo::LinuxPlatformInfo (Environment environmentToUse) : environment (std::move (environmentToUse)) {}

juce::String LinuxPlatformInfo::env (const char* name) const
{
    // Calling an empty std::function would throw; without one, every variable reads as unset.
    return environment != nullptr ? environment (name) : juce::String();
}

juce::String LinuxPlatformInfo::getUserName() const
{
    const auto user = env ("USER");
    return user.isNotEmpty() ? user : juce::SystemStats::getLogonName();
}

juce::String LinuxPlatformInfo::getLogonName() const
{
    // LOGNAME first, then USER, then the system's own answer.
    const auto logon = env ("LOGNAME");
    return logon.isNotEmpty() ? logon : getUserName();
}

juce::File LinuxPlatformInfo::getHomeFolder() const
{
    return absoluteOr (env ("HOME"), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::File LinuxPlatformInfo::getConfigFolder() const
{
    return absoluteOr (env ("XDG_CONFIG_HOME"), getHomeFolder().getChildFile (".config"));
}

juce::File LinuxPlatformInfo::getStateFolder() const
{
    return absoluteOr (env ("XDG_STATE_HOME"), getHomeFolder().getChildFile (".local/state"));
}

juce::File LinuxPlatformInfo::getUserDirectory (const juce::String& name, const juce::String& fallbackBelowHome) const
{
    const auto fallback = getHomeFolder().getChildFile (fallbackBelowHome);
    const auto file = getConfigFolder().getChildFile ("user-dirs.dirs");

    juce::StringArray lines;
    lines.addLines (BoundedFileRead::readText (file, maxUserDirsBytes));
    const auto key = "XDG_" + name + "_DIR=";

    for (auto line : lines)
    {
        line = line.trim();

        if (!line.startsWith (key))
            continue;

        // With home /home/u, the value "$HOME/Desk" loses its quotes and becomes /home/u/Desk. The
        // expansion must come before the absolute-path check, which would otherwise reject the
        // value as relative. The first matching line decides: if its path is still relative, the
        // fallback is returned and later lines are not looked at.
        auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        value = value.replace ("$HOME", getHomeFolder().getFullPathName());
        return absoluteOr (value, fallback);
    }

    return fallback;
}

juce::File LinuxPlatformInfo::firstOfList (const char* name, const juce::String& fallback) const
{
    const auto list = juce::StringArray::fromTokens (env (name), ":", "");

    // Relative and empty entries are passed over, so "data:/srv/a:/srv/b" gives /srv/a. The folder
    // need not exist.
    for (const auto& entry : list)
        if (juce::File::isAbsolutePath (entry))
            return juce::File (entry);

    return juce::File (fallback);
}

juce::File LinuxPlatformInfo::getDocumentsFolder() const
{
    return getUserDirectory ("DOCUMENTS", "Documents");
}

juce::File LinuxPlatformInfo::getDesktopFolder() const
{
    return getUserDirectory ("DESKTOP", "Desktop");
}

juce::File LinuxPlatformInfo::getPicturesFolder() const
{
    // Without a line the directory falls back to the home folder itself.
    const auto pictures = getUserDirectory ("PICTURES", {});
    // A folder that is named but does not exist also ends at home.
    return pictures.isDirectory() ? pictures : getHomeFolder();
}

juce::File LinuxPlatformInfo::getProgramToolsFolder() const
{
    // Installed programs of their own ("Korvan"/"Roomfit" below it), as /opt holds them.
    return programTools != juce::File() ? programTools : juce::File ("/opt");
}

juce::File LinuxPlatformInfo::getCommonDocumentsFolder() const
{
    return firstOfList ("XDG_DATA_DIRS", "/usr/local/share");
}

juce::File LinuxPlatformInfo::getAllUsersSettingsFolder() const
{
    return firstOfList ("XDG_CONFIG_DIRS", "/etc/xdg");
}
