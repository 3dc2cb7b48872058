#pragma once

#include "app/MenuItems.h"
#include "cloud/ui/CloudMenuActions.h"
#include "control/ui/MidiSettingsComponent.h"
#include "platform/DesktopOpener.h"
#include "platform/PromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainComponent;
class MainController;
class MonitorControllerComponent;
class SnapshotPublisher;
struct ControllerSnapshot;

/** What the menu bar needs of the program beyond the main component; given where the program is
    put together. Without a controller only the Settings and Help menus have items. */
struct MenuServices
{
    MainController* controller = nullptr;
    /** The setup values the menus show and toggle are read from its latest snapshot; nullptr: the
        controller makes one (no controller thread, as in tests). */
    SnapshotPublisher* snapshots = nullptr;
    std::function<void (int commandId)> performCommand; ///< an application command, on the application object
    std::function<void()> quit;                         ///< File > Exit
    std::function<std::unique_ptr<juce::Component>()> makeMidiSettings; ///< the MIDI settings dialog's content
    std::function<std::unique_ptr<juce::Component>()> makeAbout;        ///< the About page
    std::function<bool (const juce::String&)> openDocument;             ///< nullptr: xdg-open (DesktopOpener)
    juce::File manual;                       ///< default: "ORV4Manual.pdf" in the program's data folder
    std::function<void()> closeExtraWindows; ///< nullptr: Utils::DeleteAllWindows
    CloudPageServices cloud;                 ///< what "Open from Cloud" and "Save to Cloud" use
};

/** The main window's menus: builds each from MenuItems with the state at the moment it opens and
    carries out the chosen item through the controller, the main component's pages, the user
    settings and the prompts. Message thread only. */
class MainMenuBar
{
public:
    static constexpr const char* manualFileName = "ORV4Manual.pdf";
    static constexpr int midiDialogWidth = MidiSettingsComponent::dialogWidth,
                         midiDialogHeight = MidiSettingsComponent::dialogHeight;
    static constexpr int aboutDialogWidth = 484, aboutDialogHeight = 438;
    static constexpr int summaryDialogWidth = 600, summaryDialogHeight = 700;

    MainMenuBar (MainComponent& main, juce::PropertySet& settings, PromptService& prompts, MenuServices services);

    /** Closes the dialogs the menus opened that are still open: their pages use the MIDI handler
        and the settings, which the program deletes after the main window. */
    ~MainMenuBar();

    /** The state the menus are built from now. */
    MenuItems::State readState() const;

    /** The menu's names, translated. */
    static juce::StringArray getNames();

    /** The popup menu of menu index 0 to 5. */
    juce::PopupMenu getMenu (int menuIndex) const;

    /** Carries out item `number` of menu `menuIndex`; an item not in that menu's table now does
        nothing. */
    void perform (int menuIndex, int number);

    /** The entries as a popup menu, texts translated where marked so. */
    static juce::PopupMenu toPopupMenu (const std::vector<MenuItems::Entry>& entries);

private:
    void performFile (int number);
    void performGroupPreset (int number);
    void performSetup (int number);
    void performSettings (int number);
    void performUser (int number);
    void performHelp (int number);

    // File
    void newSetup();
    void openSetup();
    void openRecent (int index);
    void saveSetup();
    void saveSetupAs();
    void importOldSetup();
    void readSetupAndShowIt (const juce::File& file, bool oldVersion);

    // Group Preset
    bool refuseEleventhGroup (int groups);
    void addGroup();
    void duplicateGroup();
    /** Closes the extra windows, writes the setup back and shows the group's page (editing or
        calibrating it) with solo and mute cleared. */
    void showGroupPage (const juce::String& pageId);
    void viewGroupSummary();
    void deleteGroup();
    /** The deletion the user agreed to: refused for the last group. */
    void removeActiveGroup();
    void storeCurrentLevelAsPreset (int which);
    void openTonecraft();
    void openStorePage();

    // Setup
    void chooseLevelLimit (bool toCurrentLevel);

    // Help
    void openManual();
    void tellManualNotOpened (const juce::File& manual, const DesktopOpener::Failure& failure);
    void exportSetup();

    void showDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width, int height);

    /** Writes the open setup back to its own file (nothing for a setup never saved, nor for one
        read in part from a damaged file); a failed write is reported and gives false. byUser: the
        user's File > Save, which writes a setup read in part too. */
    bool saveBack (bool byUser = false);

    /** After a group was duplicated or deleted: saved back, the main view shown, its group recalled. */
    void followGroupChange();

    /** Writes the open setup to path; a failed write is reported and gives false. byUser: the
        user's own save (see MainController::saveSetup). */
    bool writeSetup (const juce::String& path, bool duplicateDataFolder, bool byUser = false);
    void closeExtraWindows();

    /** Closes the extra windows and runs `then` once they have settled: once every question they
        asked as they closed (an editor's "Save settings") is answered and what the answers posted
        for the controller thread (a store, written to this setup's file) ran; not when this menu
        bar is gone by then. */
    void afterExtraWindowsClosed (std::function<void()> then);

    /** Runs `then` on the message thread once the commands queued for the controller thread so
        far (a new or read setup, a new group) ran, so that a page is built on their outcome; not
        when this menu bar is gone by then. */
    void afterQueuedCommands (std::function<void()> then);
    void showMainView();

    /** An answer's continuation that does nothing once this menu bar is gone. */
    template <typename Answer> std::function<void (Answer)> whileAlive (std::function<void (Answer)> then) const
    {
        return [token = std::weak_ptr<bool> (alive), then = std::move (then)] (Answer answer)
        {
            if (!token.expired())
                then (answer);
        };
    }

    /** A continuation that does nothing once this menu bar is gone. */
    std::function<void()> whileAlive (std::function<void()> then) const
    {
        return [token = std::weak_ptr<bool> (alive), then = std::move (then)]
        {
            if (!token.expired())
                then();
        };
    }

    MonitorControllerComponent* getMainView() const;

    /** The controller's latest snapshot (with a controller). */
    std::shared_ptr<const ControllerSnapshot> latestSnapshot() const;
    juce::File getSetupFilesFolder() const;

    MainComponent& main;
    juce::PropertySet& settings;
    PromptService& prompts;
    MenuServices services;
    juce::Array<juce::Component::SafePointer<juce::DialogWindow>> dialogs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::unique_ptr<CloudMenuActions> cloudActions;
    DesktopOpener documentOpener; // Help > ORV Manual: watched until it ends
};
