#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "controller/OpenSetup.h"
#include "setup/ApplicationFolders.h"
#include "setup/OldVersionSetup.h"
#include "setup/RecentFiles.h"
#include "setup/SetupArchive.h"
#include "setup/SetupFiles.h"
#include "setup/TemplateSetup.h"

#include <functional>
#include <memory>

class Supervision;

/** The open setup as a document: reading and writing setup files, putting a read setup in place
    of the open one, a new empty setup, the last used setup, the recent files, the application
    folders, the template and older-version imports and the setup archive. The file work is done
    by the classes in setup/; this service puts them together on the controller's open setup. */
class SetupDocument
{
public:
    static constexpr int newSetupPauseMs = 300; // lets a supervision cycle under way end
    static constexpr int recentFileCount = RecentFiles::numSlots;

    SetupDocument (ControllerContext& context, AudioState& audio, Supervision& supervision, juce::File logFile);
    ~SetupDocument();

    /** The setup services on the controller's engine and adapter (initialise, once). */
    void initialise();

    //==============================================================================
    // A setup is read on the calling thread, or on the pages' runner by the functions ending in
    // "On" (what the program uses), without a pause and without a request; what changes
    // the open setup and the network (the swap, the network reset, the new setup) runs on the
    // controller thread between two cycles, queued there from any other thread. The views learn
    // of it from groupChanged.

    /** Reads the setup named by "lastUsedSetup" (the network reset before it, its level applied
        after it, on the controller thread), the file (and whether it is there) read on the pages'
        runner (SetupFiles::readSetupOn): the setup-loaded flag is set and `done` told whether it
        read on the message thread once the read has come back; at once when none is stored. A
        quit during the read opens nothing and calls nothing; a setup read later and put in place
        first calls `replaced` instead (the flag is that read's). */
    void loadLastUsedSetupOn (std::function<void (bool read)> done, std::function<void()> replaced = {});

    /** Replaces the open setup by an empty one with one default group (on the controller thread:
        the level off, a pause of newSetupPauseMs, the network reset, the bypass cleared). */
    void newSetup();

    /** The path of the last used setup from the user settings; "" when none is stored or the file
        is gone. */
    juce::String lastUsedSetupPath() const;

    /** Reads a setup file into a fresh setup and puts it in place of the open one; a file that
        does not read leaves the open setup, its path and the recent list as they were. */
    bool readSetupFile (const juce::String& path);

    /** readSetupFile with the file read on the pages' runner (SetupFiles::readSetupOn): `done` is
        given its result on the message thread; a quit during the read opens nothing and calls
        nothing. Returns at once. */
    void readSetupFileOn (const juce::String& path, std::function<void (bool read)> done);

    /** Writes the open setup to the path through a temporary file; nothing while the path is ""
        (true then). False, the previous file intact, when the save failed, and nothing written
        while a setup just read is not in place yet (the open setup is not the one the user has
        open: OpenSetup::isSwapPending). byUser: the user's own save, which also writes a setup
        read in part over its file (SetupFiles::saveByUser). */
    bool writeSetupFile (const juce::String& path, bool duplicateDataFolder, bool byUser = false);

    /** What the last setup read found damaged (SetupFiles::getReadDamage). */
    juce::StringArray getReadDamage() const;

    /** The template setup copied and read (see TemplateSetup), the copy and its read on the pages'
        runner (TemplateSetup::importTemplateSetupOn): `done` is told the result on the message
        thread. Whether there is one. */
    void importTemplateOn (std::function<void (bool read)> done);
    bool templateExists() const;

    /** A setup of the older generation read, converted and saved in the setup-files folder. */
    bool importOlderVersion (const juce::String& path);

    /** importOlderVersion with the file read on the pages' runner, as readSetupFileOn. */
    void importOlderVersionOn (const juce::String& path, std::function<void (bool read)> done);

    /** The setup, its data folder and the log zipped (see SetupArchive). */
    bool archiveToDesktop (const juce::String& target, const SetupArchive::Stopped& stopped = {});

    /** Where the open setup is replaced (the read setups are swapped in there). */
    OpenSetup& getOpenSetup() { return openSetup; }

    //==============================================================================
    void makeApplicationFolders();
    void readRecentFiles();
    juce::StringArray getRecentFiles() const;

    /** The setup-loaded flag: set by a setup read, saved or imported, cleared by a new setup. */
    bool hasLoadedSetup() const;
    juce::String getSetupPath() const;
    juce::String getSetupFileName() const;
    juce::File activeGroupDataFolder() const;

    SetupFiles& getSetupFiles() { return *setupFiles; }
    ApplicationFolders& getFolders() { return folders; }
    RecentFiles& getRecentFileList() { return recent; }

    //==============================================================================
    // The open setup's values the menu bar changes (made by the controller thread:
    // ControllerContext::changeSetup); it reads them from the snapshot.
    void setAutomaticPowerUp (bool on);
    void setAutomaticShutDown (bool on);

    /** "PowerMateKnopEnabled", with the knob's reader started or stopped. */
    void setKnobEnabled (bool on);

    /** "LEDOFF" and every device's LED mode, sent. */
    void setLedState (int ledOff);

    /** The level limit (0: none), kept within -60 to 0 dB; `done` is told the limit as stored. */
    void setLevelLimit (float dB, std::function<void (float stored)> done = {});

    /** Preset level 1 or 2 of the active group. */
    void setPresetLevel (int which, float dB, std::function<void()> done = {});

    /** See OpenSetup::getGeneration. */
    int getSetupGeneration() const { return openSetup.getGeneration(); }

private:
    void newSetupNow();

    /** The end of a read of the last used setup: the setup-loaded flag, the stored level, `done`. */
    void lastUsedSetupRead (bool read, const std::function<void (bool read)>& done);

    /** The stored last used setup ("lastUsedSetup"); none when none is stored or the path is not
        absolute. Touches no file. */
    juce::File storedLastUsedSetup() const;

    /** The log of a read of a path that is no full path: it names no file. */
    static void logUnreadablePath();
    void changeSettings (const juce::String& name, std::function<void (SystemSetup&)> change,
                         std::function<void()> done = {});

    ControllerContext& context;
    AudioState& audio;
    Supervision& supervision;
    juce::File logFile;
    OpenSetup openSetup;

    ApplicationFolders folders;
    RecentFiles recent;
    std::unique_ptr<SetupFiles> setupFiles;
    std::unique_ptr<TemplateSetup> templateSetup;
    std::unique_ptr<OldVersionSetup> oldVersionSetup;
    std::unique_ptr<SetupArchive> setupArchive;
};
