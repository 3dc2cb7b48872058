#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "setup/ApplicationFolders.h"
#include "setup/OldVersionSetup.h"
#include "setup/RecentFiles.h"
#include "setup/SetupArchive.h"
#include "setup/SetupFiles.h"
#include "setup/SetupSwap.h"
#include "setup/TemplateSetup.h"

#include <functional>
#include <memory>

class Supervision;

/** The open setup as a document: reading and writing setup files, putting a read setup in place
    of the open one, a new empty setup, the last used setup, the recent files, the application
    folders, the template and older-version imports and the setup archive. The file work is done
    by the classes in setup/; this service puts them together on the controller's open setup. */
class SetupDocument : private SetupSwap
{
public:
    static constexpr int newSetupPauseMs = 300; // lets a supervision cycle under way end
    static constexpr int recentFileCount = RecentFiles::numSlots;

    SetupDocument (ControllerContext& context, AudioState& audio, Supervision& supervision, juce::File logFile);
    ~SetupDocument() override;

    /** The setup services on the controller's engine and adapter (initialise, once). */
    void initialise();

    //==============================================================================
    // A setup is read on the calling thread, without a pause and without a request; what changes
    // the open setup and the network (the swap, the network reset, the new setup) runs on the
    // controller thread between two cycles, queued there from any other thread. The views learn
    // of it from groupChanged.

    /** Reads the setup named by "lastUsedSetup" (the network reset before it, its level applied
        after it, on the controller thread); the setup-loaded flag tells at once whether it read. */
    void loadLastUsedSetup();

    /** Replaces the open setup by an empty one with one default group (on the controller thread:
        the level off, a pause of newSetupPauseMs, the network reset, the bypass cleared). */
    void newSetup();

    /** The path of the last used setup from the user settings; "" when none is stored or the file
        is gone. */
    juce::String loadLastUsedSetupPath() const;

    /** Reads a setup file into a fresh setup and puts it in place of the open one; a file that
        does not read leaves the open setup, its path and the recent list as they were. */
    bool ReadSetup (const juce::String& path);

    /** Writes the open setup to the path through a temporary file; nothing while the path is ""
        (true then). False, the previous file intact, when the save failed. */
    bool WriteSetup (const juce::String& path, bool duplicateDataFolder);

    bool importTemplateSetup();
    bool hasTemplateSetup() const;
    bool importOldVersionSetup (const juce::String& path);
    bool zipSetupToDesktop (const juce::String& target);

    /** Gives the setup what every open setup has: the version, the adapter node, the engine and the
        knob's transport (with its reader made when the setup enables the knob), then makes it the
        open one under the state lock; the old one is cleared and deleted after the lock. On the
        controller thread (or before it runs). */
    void replaceSetup (std::unique_ptr<SystemSetup> replacement);

    //==============================================================================
    void createApplicationFolders();
    void loadRecentFiles();
    juce::StringArray getRecentFiles() const;

    bool isSetupLoaded() const;
    juce::String getSetupPath() const;
    juce::String getSetupFileName() const;
    juce::String getSystemFolder() const;
    juce::String getSetupFilesFolder() const;
    juce::String getCalibrationFolder() const;
    juce::String getMicrophonesFolder() const;
    juce::File getActiveGroupDataFolder() const;

    SetupFiles& getSetupFiles() { return *setupFiles; }
    ApplicationFolders& getFolders() { return folders; }
    RecentFiles& getRecentFileList() { return recent; }

    /** Counts every setup put in place; a service that keeps a device of the open setup keeps the
        count with it and drops the device when the count moved on. */
    int getSetupGeneration() const { return setupGeneration.load(); }

private:
    // SetupSwap: what reading a setup needs of the controller.
    void swapIn (std::unique_ptr<SystemSetup> replacement) override;
    void readEnded() override;

    /** The swap of a read setup, on the controller thread. */
    void swapInNow (std::unique_ptr<SystemSetup> replacement);
    void newSetupNow();

    ControllerContext& context;
    AudioState& audio;
    Supervision& supervision;
    juce::File logFile;

    ApplicationFolders folders;
    RecentFiles recent;
    std::unique_ptr<SetupFiles> setupFiles;
    std::unique_ptr<TemplateSetup> templateSetup;
    std::unique_ptr<OldVersionSetup> oldVersionSetup;
    std::unique_ptr<SetupArchive> setupArchive;
    std::atomic<int> setupGeneration{0};
};
