#pragma once

#include "platform/PlatformInfo.h"

#include <functional>

/** The real side on Linux: the user's names from the system, the folder roots from the XDG user
    directories ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config), the XDG base directories and
    $HOME. A root the user directories do not name falls back to the usual folder below $HOME. */
class LinuxPlatformInfo final : public PlatformInfo
{
public:
    /** Reads the environment through this function (tests pass their own). */
    using Environment = std::function<juce::String (const char* name)>;

    LinuxPlatformInfo();
    explicit LinuxPlatformInfo (Environment environment);

    juce::String getUserName() const override;
    juce::String getLogonName() const override;
    juce::File getDocumentsFolder() const override;
    juce::File getProgramToolsFolder() const override;
    juce::File getCommonDocumentsFolder() const override;
    juce::File getDesktopFolder() const override;
    juce::File getAllUsersSettingsFolder() const override;

    /** The folder "XDG_PICTURES_DIR" of user-dirs.dirs names when it exists; the home folder
        otherwise (a pictures folder the user never had is not guessed). */
    juce::File getPicturesFolder() const override;

    /** Points the program-tools root elsewhere (the simulator's stand-in tools); nothing: back to
        the installed programs' root. */
    void setProgramToolsFolder (const juce::File& folder) { programTools = folder; }

    /** $HOME, else the system's idea of the home folder. */
    juce::File getHomeFolder() const;

    /** $XDG_CONFIG_HOME, default ~/.config. */
    juce::File getConfigFolder() const;

    /** $XDG_STATE_HOME, default ~/.local/state. */
    juce::File getStateFolder() const;

    /** The folder a line "XDG_<name>_DIR=..." of user-dirs.dirs names ("$HOME" expanded), or the
        fallback below $HOME when the file or the line is missing. */
    juce::File getUserDirectory (const juce::String& name, const juce::String& fallbackBelowHome) const;

private:
    juce::String env (const char* name) const;
    juce::File firstOfList (const char* name, const juce::String& fallback) const;

    Environment environment;
    juce::File programTools;
};
