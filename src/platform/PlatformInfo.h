#pragma once

#include <juce_core/juce_core.h>

/** Who the user is and where the program's folders live. The real side reads the environment
    (the XDG user directories and $HOME on Linux); tests point every root at a temporary folder. */
class PlatformInfo
{
public:
    virtual ~PlatformInfo() = default;

    /** The user's display name (sent to the cloud service for users without an account). */
    virtual juce::String getUserName() const = 0;

    /** The log-on name of the user (marks who calibrated a group). */
    virtual juce::String getLogonName() const = 0;

    /** The user's documents folder ("Korvan"/"ORV4" lies below it). */
    virtual juce::File getDocumentsFolder() const = 0;

    /** Where the installed optimiser tools are ("Korvan"/"Roomfit" lies below it). */
    virtual juce::File getProgramToolsFolder() const = 0;

    /** The documents folder common to all users (the template setup lies below it). */
    virtual juce::File getCommonDocumentsFolder() const = 0;

    /** The user's desktop. */
    virtual juce::File getDesktopFolder() const = 0;

    /** The settings folder common to all users (the read fallback of the user settings). */
    virtual juce::File getAllUsersSettingsFolder() const = 0;

    /** Where a picture chooser starts: the user's pictures folder, or the home folder when the
        user has none. */
    virtual juce::File getPicturesFolder() const = 0;

    enum class OsKind
    {
        windows,
        macOS,
        other
    };

    /** The machine's MAC addresses as 12 upper-case hexadecimal digits, in the order the system
        lists them (all-zero ones included). */
    virtual juce::StringArray getMacAddresses() const;

    /** The kind of operating system, from juce::SystemStats. */
    virtual OsKind getOsKind() const;

    /** The operating system's name as juce::SystemStats gives it ("Linux", "Windows 10"). */
    virtual juce::String getOsName() const;
};

/** Every root below one folder, with fixed names (tests and the simulated program). */
class FolderPlatformInfo final : public PlatformInfo
{
public:
    explicit FolderPlatformInfo (const juce::File& rootFolder, juce::String userName = "tester",
                                 juce::String logonName = "tester")
        : root (rootFolder), user (std::move (userName)), logon (std::move (logonName))
    {
    }

    juce::String getUserName() const override { return user; }
    juce::String getLogonName() const override { return logon; }
    juce::File getDocumentsFolder() const override { return root.getChildFile ("Documents"); }
    juce::File getProgramToolsFolder() const override
    {
        return tools != juce::File() ? tools : root.getChildFile ("Programs");
    }
    juce::File getCommonDocumentsFolder() const override { return root.getChildFile ("Public"); }
    juce::File getDesktopFolder() const override { return root.getChildFile ("Desktop"); }
    juce::File getAllUsersSettingsFolder() const override { return root.getChildFile ("etc"); }
    juce::File getPicturesFolder() const override { return root.getChildFile ("Pictures"); }

    /** Points the program tools root elsewhere (the simulator's stand-in tools). */
    void setProgramToolsFolder (const juce::File& folder) { tools = folder; }

    juce::StringArray getMacAddresses() const override { return macAddresses; }
    OsKind getOsKind() const override { return osKind; }
    juce::String getOsName() const override { return osName; }

    /** The machine these tests pretend to be. */
    void setMachine (juce::StringArray addresses, OsKind kind, juce::String name)
    {
        macAddresses = std::move (addresses);
        osKind = kind;
        osName = std::move (name);
    }

private:
    juce::File root, tools;
    juce::String user, logon;
    juce::StringArray macAddresses{"02AB03CD04EF"};
    OsKind osKind = OsKind::other;
    juce::String osName{"Linux"};
};
