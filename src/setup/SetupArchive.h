#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class SetupFiles;

/** The open setup packed into one zip archive: the setup file, every file of its data folder
    and the program's log file, stored without compression. The menu exports it to the desktop;
    the cloud backup uploads "setup.zip" from the setup-files folder. */
class SetupArchive
{
public:
    /** True once the archive is no longer wanted (the Cancel of the box that waits for it). */
    using Stopped = std::function<bool()>;

    static constexpr const char* desktopTarget = "Desktop";
    static constexpr const char* setupDirTarget = "SetupDir";
    static constexpr const char* backupArchiveName = "setup.zip";

    /** The desktop, the setup-files folder and the program's log file ("orv4.log"). */
    SetupArchive (const juce::File& desktopFolder, const juce::File& setupFilesFolder, const juce::File& logFile,
                  const SetupFiles& setupFiles);

    /** Writes the archive of the open setup for target "Desktop" (the desktop, named after the
        setup file) or "SetupDir" ("setup.zip" in the setup-files folder), replacing an earlier
        one through a temporary file. Entries, in this order: the setup file under its name, every
        regular file below the data folder under its path from the setup's folder ("_Studio/Group_1/
        ...", sorted, no symbolic link followed), and the log file under its name. True when the
        archive was written. False, no archive written and an earlier one kept, for any other
        target, without a setup file, when a file to add cannot be read (a missing log file too), or
        when the archive cannot be written; a missing or empty data folder is logged and the archive
        written without it.

        The stop is looked at before the files are listed and between two files: once it is
        set, the archive is given up (false), and what it had written goes with it; an earlier
        archive stays as it was. */
    bool zipSetupToDesktop (const juce::String& target, const Stopped& stopped = {});

    /** Where the archive for this target goes; nothing for an unknown target or without a setup
        file (for "Desktop"). */
    juce::File getArchivePath (const juce::String& target) const;

private:
    juce::File desktopFolder, setupFilesFolder, logFile;
    const SetupFiles& files;
};
