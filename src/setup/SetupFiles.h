#pragma once

#include "platform/FileReplacement.h"
#include "setup/RecentFiles.h"
#include "setup/SetupSwap.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Clock;
class JobRunner;
class KNetAdapterNode;
class Sleeper;
class SystemSetup;
class kvnKNetEngine;

/** Reading and writing whole setup files, with the data folder beside each file, the current
    setup path and the setup-loaded flag, kept in step with "lastUsedSetup" and the recent-file
    list.

    The data folder of "<folder>/<name>.tyr" is "<folder>/_<name>"; it holds one subfolder per
    group, named after the group, with that group's calibration files.

    A read goes into a fresh setup that replaces the open one only when the whole file was read:
    a damaged file never costs the setup that was open. A write replaces the file through a
    temporary file, so a failed save leaves the previous file as it was. Message thread only, but
    for readFile (the file's bytes and the setup read from them), which the program runs on a
    worker (readSetupOn): a setup the user names may lie in a folder that answers slowly or not at
    all. The log lines tell every step. */
class SetupFiles
{
public:
    /** Setup files larger than this are no setup of ours (124 devices with every group take a
        few MiB): they are refused as unreadable. */
    static constexpr juce::int64 maxSetupFileBytes = 64 << 20;

    /** Added to a file's name (before its extension) for the kept original of a converted
        older-version setup. */
    static constexpr const char* keptOlderOriginalSuffix = ".v3";

    /** Added to a damaged file's whole name for its original, kept when the user saves over it. */
    static constexpr const char* keptDamagedSuffix = ".damaged";

    struct Services
    {
        SetupSwap& swap;
        RecentFiles& recentFiles;
        const Clock& clock;
        Sleeper& sleeper;
        kvnKNetEngine* engine = nullptr;    // given to every setup read
        KNetAdapterNode* adapter = nullptr; // refreshed when a setup is read; its version written
        juce::String versionText;           // the program's version, given to every setup read
        juce::File setupFilesFolder;        // where converted older-version setups are saved
    };

    explicit SetupFiles (Services services);

    /** Reads the setup file into a fresh setup and, when it reads completely, makes it the open
        setup (SetupSwap::swapIn), the current setup path, "lastUsedSetup" and the newest recent
        file, and sets the setup-loaded flag. False, everything else as it was (the open setup, its
        path, the flag, the settings and the list), when the path names nothing, a folder or no
        regular file, is above maxSetupFileBytes, cannot be read, or the file does not read as a
        complete setup.

        A setup of the older generation is converted (OldVersionSetup::importOldLayout) and saved
        under its file name in the setup-files folder, taking its own data folder along; that copy
        becomes the current setup path (also when the save failed, so a later save never
        overwrites the older file). When an older-version file lies there already (the original
        itself, read from the setup-files folder), it is first kept beside it as
        "<name>.v3.tyr" (keptOlderOriginalSuffix); when it cannot be kept, the converted setup is
        not saved and stays open without a current setup path. A setup of this generation whose
        "GridSize" lies outside the grid's 1 to 7 rings gets the nearest of them. */
    bool ReadSetup (const juce::File& path);

    /** What readFile found: the setup read from the file's bytes (nothing when the path names no
        regular file or the bytes could not be read), and whether it read completely. */
    struct FileRead
    {
        juce::File path;
        std::unique_ptr<SystemSetup> setup;
        bool complete = false;
        bool skipped = false; // readSetupOn's step before the read said not to read
    };

    /** The first half of ReadSetup: the file's bytes (within maxSetupFileBytes) and a fresh setup
        read from them with this version and engine, logged as ReadSetup logs it. Touches nothing
        of a SetupFiles nor of the open setup. Any thread. */
    static FileRead readFile (const juce::File& path, const juce::String& versionText, kvnKNetEngine* engine);

    /** The second half of ReadSetup (alwaysCopy: of importCopy): the setup read by readFile put in
        place as ReadSetup puts it; the same result. */
    bool takeRead (FileRead read, bool alwaysCopy);

    /** ReadSetup (alwaysCopy: importCopy) with readFile run as a job of the runner; takeRead and
        then `done`, with takeRead's result, on the message thread. Returns at once. A read that
        every job was asked to end during (a quit: JobRegistry::stopAll) opens nothing and calls
        nothing, nor does one whose SetupFiles went; neither does a runner that takes no more jobs,
        nor a read that ends after one started later was put in place (the later one stays open).
        `before`, when given, runs on the worker first (a check, or the copy that is read next):
        false, and the file is not read, nothing is put in place (takeRead is not called) and
        `done` is told false. `replaced`, when given, is called in place of `done` for a read that
        opens nothing because one started later was put in place. */
    void readSetupOn (JobRunner& runner, const juce::File& path, bool alwaysCopy, std::function<void (bool read)> done,
                      std::function<bool()> before = {}, std::function<void()> replaced = {});

    /** What the last read found damaged (SystemSetup::getReadDamage): why a file that opened was
        refused, or what a setup that was opened left out. Empty after a clean read. */
    const juce::StringArray& getReadDamage() const { return readDamage; }

    /** True while the open setup was read in part from the current setup path (it opened, and its
        read found damage): WriteSetup does not write it over that file; saveByUser does. */
    bool isReadInPart() const { return readInPart; }

    /** Where the original of a damaged setup file is kept when the user saves over it:
        "<name>.tyr.damaged" beside it, or a free name like it when that one is taken. */
    static juce::File keptDamagedOriginalOf (const juce::File& setupFile);

    /** Reads the setup file as ReadSetup does and always saves it (converted when it is of the
        older generation) under its file name in the setup-files folder, with its own data folder;
        the copy becomes the current setup path. False, everything as it was, when the file does
        not read; true once it was read, even when the copy could not be saved (logged). */
    bool importCopy (const juce::File& path);

    /** Writes the setup to the path (the base name without white space before and after it, the
        folder without illegal characters). With duplicateDataFolder the data folder of the current
        setup path is copied to the new one first (copyDirectory), unless they are the same; when
        that copy fails, the file is not written. The current setup path, "lastUsedSetup", the
        recent list and the setup-loaded flag change only once the file is written (and its data
        folder copied). False for an empty path, when the data folder could not be copied, and
        when the file could not be written: the previous file then stays as it was, and a data
        folder this save made is removed again.

        A setup read in part is not written over the file it was read from without the user's
        word (saveByUser): nothing changes, the file stays as it is, and the result is true. */
    bool WriteSetup (SystemSetup& setup, const juce::File& path, bool duplicateDataFolder);

    /** The user's own save (File > Save, Save As): WriteSetup, also of a setup read in part over its
        file. A target that a read this session found damaged is first kept beside it
        (keptDamagedOriginalOf); when it cannot be kept, nothing is written (false). The open setup
        is no longer read in part once it is written. */
    bool saveByUser (SystemSetup& setup, const juce::File& path, bool duplicateDataFolder);

    /** True when the file reads as a complete setup, by the test ReadSetup makes; nothing is opened
        and nothing sent. Any thread: a downloaded copy is read where it is staged before it may
        take the place of a local setup. */
    static bool readsAsSetup (const juce::File& path);

    /** ReadSetup of the stored "lastUsedSetup"; false when none is stored or it does not read. */
    bool openLastUsedSetup();

    /** Writes the open setup back to the current setup path (shutdown); false when there is none
        or the write failed. A setup read in part is not written back (true). */
    bool writeBackToCurrentPath (SystemSetup& setup);

    /** The folder beside the file named "_" and the setup's name (SetupFileName::dataFolderOf:
        the file's name without its ".tyr", dots inside kept); nothing for nothing. */
    static juce::File getDataFolderOfSetupFile (const juce::File& setupFile);

    /** The folder that holds the current setup file; nothing without one. */
    juce::File getSetupFolder() const;

    /** The active group's folder in the current setup's data folder; nothing without a current
        path, without an active group, or when the group's name gives no folder name that stays
        inside the data folder. */
    juce::File getActiveGroupDataFolder (const SystemSetup& setup) const;

    /** Copies the regular files of the folder tree (FileKind::regularEntriesBelow: files of the
        same name replaced, others in the target kept). Symbolic links, devices, FIFOs and sockets
        are neither followed nor opened; each is logged as not copied. False when from is empty or
        no folder, or when something could not be copied. */
    static bool copyDirectory (const juce::File& from, const juce::File& to);

    /** The first line of a text file, without its line end; "" for nothing, a folder, a file that
        cannot be read, or an empty first line. Only the first maxFirstLineBytes bytes are read. */
    static juce::String readFirstLine (const juce::File& path);
    static constexpr int maxFirstLineBytes = 64 * 1024;

    juce::File getCurrentSetupPath() const { return currentSetupPath; }
    void setCurrentSetupPath (const juce::File& path) { currentSetupPath = path; }
    bool isSetupLoaded() const { return setupLoaded; }
    void setSetupLoaded (bool loaded) { setupLoaded = loaded; }

    /** The path as WriteSetup normalises it. */
    static juce::File normalisedSetupPath (const juce::File& path);

private:
    bool readSetup (const juce::File& path, bool alwaysCopy);

    /** Saves the open setup, just read from path, under its file name in the setup-files folder. */
    void saveCopy (SystemSetup& setup, const juce::File& path, bool converted);

    /** Before a converted setup replaces the target: an older-version file there is copied beside
        it (keptOriginalPath). False when it could not be kept. */
    bool keepOlderOriginal (const juce::File& target);

    bool writeSetup (SystemSetup& setup, const juce::File& target, bool duplicateDataFolder);

    /** Before the user's save replaces a file found damaged: its original copied beside it. False
        when it could not be kept. */
    bool keepDamagedOriginal (const juce::File& target);

    /** The file's bytes when it is a regular file within the size limit. */
    static bool loadSetupBytes (const juce::File& path, juce::MemoryBlock& bytes);

    static std::unique_ptr<SystemSetup> readSetupFrom (const juce::MemoryBlock& bytes, const juce::String& versionText,
                                                       kvnKNetEngine* engine, bool& complete);

    /** Puts a setup that read completely in place of the open one (see ReadSetup); true. */
    bool openReadSetup (std::unique_ptr<SystemSetup> setup, const juce::File& path, bool alwaysCopy);

    Services services;
    juce::File currentSetupPath;
    bool setupLoaded = false;
    bool readInPart = false;
    juce::StringArray readDamage;
    juce::Array<juce::File> damagedFiles;                 // found damaged by a read, their originals not kept yet
    int readsStarted = 0;                                 // numbers every read, the workers' and those on the spot
    int newestReadTaken = 0;                              // the number of the newest read put in place (or refused)
    std::shared_ptr<int> alive = std::make_shared<int>(); // a worker's read finds this gone
};
