#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class JobRunner;

/** The setup files used last: ten slots, the newest first, mirrored in "recentfileslist.txt" of
    the system folder (one full path per line, CR LF after each, no empty lines), and the path of
    the setup open when it was last read or written, kept as "lastUsedSetup" in the user settings.

    An empty slot ends the list. Message thread only, but for readList, the part that touches the
    list file and the files it names, which the program runs on a worker (loadRecentFilesOn): the
    list may name a file on a share that does not answer. The program writes the list file on a
    worker too (writeOn). */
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

    /** What a read of the list file found. */
    struct ListRead
    {
        bool read = false;               // false: no file, unreadable, or above the size limit
        std::vector<juce::String> paths; // at most numSlots, in file order
    };

    /** The first ten lines of the list file that name an existing file (not a folder) by a full
        path, in file order. Any thread. */
    static ListRead readList (const juce::File& listFile);

    /** Fills the slots from a read of the list file; slots past its paths keep their contents.
        Paths added while the read was under way (loadRecentFilesOn) go on top of them again and
        the list is saved. False, the slots as they were, for a list that was not read. */
    bool takeList (const ListRead& read);

    /** takeList of readList, both on the calling thread (tools and tests: the program reads the
        list on a worker with loadRecentFilesOn). */
    bool loadRecentFiles();

    /** The list file read on a worker of the runner (readList), its paths taken in on the message
        thread (takeList), then `loaded` called there with takeList's result; returns at once.
        Until then a path added goes on top of the slots but is not saved: the list on the disk
        would lose what the read brings. A runner that no longer runs jobs (the quit) leaves the
        list file as it was. */
    void loadRecentFilesOn (JobRunner& runner, std::function<void (bool read)> loaded = {});

    /** True from loadRecentFilesOn until its paths are taken in. */
    bool isLoading() const { return loading; }

    /** Writes the slots up to the first empty one. False when the file could not be replaced
        (the old list file then stays as it was). After writeOn the write is handed to the writer
        and the result is true. */
    bool saveRecentFiles() const;

    /** From now on the list file is written by a job of the runner, and saveRecentFiles returns
        at once: one write at a time, in the order of the saves, the list of the last save always
        written last (lists saved while a write runs are written once, as the last of them). A
        list saved once the runner takes no more jobs (the shutdown) is written on the saving
        thread. Without it (tools and tests) saveRecentFiles writes on the calling thread. */
    void writeOn (JobRunner& runner);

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
    class ListWriter;
    class WriteJob;

    void moveToTop (const juce::String& path);
    juce::String listText() const;

    /** The text written unless the file holds it already; false when it could not be replaced. */
    static bool writeList (const juce::File& file, const juce::String& text);

    juce::File listFile;
    juce::PropertySet& settings;
    std::array<juce::String, numSlots> slots;
    bool loading = false;
    juce::StringArray addedWhileLoading;                  // oldest first
    std::shared_ptr<int> alive = std::make_shared<int>(); // a read's answer finds this gone
    JobRunner* writeRunner = nullptr;
    std::shared_ptr<ListWriter> writer; // with writeRunner
};
