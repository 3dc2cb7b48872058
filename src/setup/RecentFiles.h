#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The setup files used last: ten slots, the newest first, mirrored in "recentfileslist.txt" of
    the system folder (one full path per line, CR LF after each, no empty lines), and the path of
    the setup open when it was last read or written, kept as "lastUsedSetup" in the user settings.

    An empty slot ends the list. Message thread only. */
class RecentFiles
{
public:
    static constexpr int numSlots = 10;
    static constexpr const char* listFileName = "recentfileslist.txt";
    static constexpr const char* lastUsedSetupKey = "lastUsedSetup";

    /** Ten paths of at most a few KiB each: a longer list file is no list of ours and is refused. */
    static constexpr juce::int64 maxListFileBytes = 1 << 20;

    /** The list file lies in the system folder; "lastUsedSetup" lives in the settings given. */
    RecentFiles (const juce::File& systemFolder, juce::PropertySet& userSettings);

    /** Fills the slots from the first ten lines of the list file, keeping the lines that name an
        existing file (not a folder) by a full path, in file order; slots past them keep their
        contents. False when the file does not exist, cannot be read or is above the size limit
        (the slots then stay as they were). */
    bool loadRecentFiles();

    /** Writes the slots up to the first empty one. False when the file could not be replaced
        (the old list file then stays as it was). */
    bool saveRecentFiles() const;

    /** Copies slot index into path when it is not empty; otherwise false, path unchanged. */
    bool hasRecentFile (int index, juce::String& path) const;

    /** Moves the path to slot 0 (from its slot when it is listed, else the others move down and
        slot 9 drops out), then saves. False, changing nothing, for an empty path; otherwise the
        result of the save. */
    bool addRecentFile (const juce::String& currentSetupPath);

    /** Sets currentSetupPath to the stored "lastUsedSetup"; true when that is not empty. */
    bool loadLastUsedSetupPath (juce::String& currentSetupPath) const;

    /** Stores the path as "lastUsedSetup" and adds it to the list. Always true. */
    bool storeLastUsedSetupPath (const juce::String& currentSetupPath);

    juce::File getListFile() const { return listFile; }

private:
    juce::File listFile;
    juce::PropertySet& settings;
    std::array<juce::String, numSlots> slots;
};
