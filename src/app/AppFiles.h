#pragma once

#include "platform/LinuxPlatformInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

/** Where the program keeps its log and its user settings, following the Linux conventions:
    the log in $XDG_STATE_HOME/Korvan/orv4.log, the user settings in
    $XDG_CONFIG_HOME/Korvan/ORVv4.cfg, the file common to all users (read when present, never
    required) in the first $XDG_CONFIG_DIRS folder (default /etc/xdg) under Korvan/ORVv4.cfg. */
namespace AppFiles
{
constexpr juce::int64 maxInitialLogBytes = 1000000; // a longer log is cut to its last bytes at start
constexpr int settingsSaveDelayMs = 3000;           // settings are written this long after a change
constexpr int maxSettingsBytes = 4 * 1024 * 1024;   // a larger settings file is not read
constexpr int maxSettingsDepth = 16;                // ours nest two elements deep
constexpr int maxLinkHops = 40;                     // symbolic links followed to the settings file (Linux's own bound)

juce::File logFile (const LinuxPlatformInfo& platform);
juce::File userSettingsFile (const LinuxPlatformInfo& platform);
juce::File commonSettingsFile (const LinuxPlatformInfo& platform);

/** The file logger with the welcome "ORV4 starting...", the file first cut to its last
    1,000,000 bytes. A log that cannot be written leaves the logger writing nowhere. */
std::unique_ptr<juce::FileLogger> openLog (const juce::File& file);

/** The options of the settings files (application "ORVv4", suffix "cfg", folder "Korvan", XML,
    saved 3000 ms after a change). */
juce::PropertiesFile::Options settingsOptions();

/** The first-start stamp "created": day.month.two-digit-year hours:minutes:seconds. */
juce::String createdStamp (juce::Time time);

/** The user settings with the all-users file as the fallback of reads. A settings file is read
    only when it is a regular file within maxSettingsBytes and maxSettingsDepth that holds the
    settings' XML; a user file that does not is set aside as "ORVv4.cfg.unreadable" (logged) and
    the defaults apply, an all-users file that does not is left out (logged).

    A user file that is a symbolic link (a dotfile manager's) is read and written through it: the
    settings go to the file it leads to, written beside that file and renamed into its place, and
    the link stays. The settings are written settingsSaveDelayMs after a change and when the
    object goes. Settings that cannot be written (their folder is a file, or read-only) are said
    once: a log line with the reason, at the start when the folder shows it already, else at the
    first failed save, and the notice given with tellUnsavedTo. */
class Settings final : private juce::ChangeListener, private juce::Timer
{
public:
    Settings (const juce::File& userFile, const juce::File& commonFile);
    ~Settings() override;

    juce::PropertiesFile& getUserSettings() { return *user; }

    /** The per-user file, which every setting is read from and written to (the file a symbolic
        link of the user file's name leads to). */
    juce::File getUserFile() const { return user->getFile(); }

    /** The all-users file, read for the keys the per-user file lacks. */
    juce::File getCommonFile() const { return commonPath; }

    /** Whether the per-user file existed when the settings were opened. */
    bool userFileExisted() const { return existed; }

    /** Writes the per-user file now when it changed; false when that failed (said once). */
    bool save();

    /** Why the settings cannot be written (logged once), or "" while nothing says so. */
    juce::String whyUnsaved() const { return unsavedBecause; }

    /** `notice` is called once, the first time the settings cannot be written: at once when that
        is known already. It may be called on any thread that saves (the shutdown's, the last
        save of a lost display): it shows nothing itself there, it posts. */
    void tellUnsavedTo (std::function<void()> notice);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void unsaved (const juce::String& why);

    std::unique_ptr<juce::PropertiesFile> common;
    std::unique_ptr<juce::PropertiesFile> user;
    juce::File commonPath;
    bool existed = false;
    juce::String unsavedBecause;
    std::function<void()> unsavedNotice;
    bool noticeGiven = false;
};
} // namespace AppFiles
