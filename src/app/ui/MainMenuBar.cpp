// The menu bar's building and dispatch, and the actions of the Settings, User and Help menus.

#include "app/ui/MainMenuBar.h"

#include "app/LanguageTables.h"
#include "app/ui/AppCommands.h"
#include "app/ui/Language.h"
#include "app/ui/MainComponent.h"
#include "app/ui/PageFactory.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/CloudService.h"
#include "controller/MainController.h"
#include "controller/SnapshotPublisher.h"
#include "platform/ProgramData.h"
#include "ui/JobProgressWindow.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

namespace
{
// readState and performSettings share these keys, so a choice written by one is what the other
// reads for the next menu. With a changed key, values users have already stored would no longer be
// found and the defaults in readState would apply.
constexpr const char* panelDelayKey = "toastPanelDelay_s";
constexpr const char* panelPositionKey = "toastPanelLocation";
constexpr const char* tooltipsKey = "EnableTooltips";
} // namespace

MainMenuBar::MainMenuBar (MainComponent& mainComponent, juce::PropertySet& userSettings, PromptService& promptService,
                          MenuServices menuServices)
    : main (mainComponent), settings (userSettings), prompts (promptService), services (std::move (menuServices))
{
    // The hooks capture this menu bar. That holds because cloudActions is a member declared after
    // services, so it is destroyed before the controller pointer the login hook reads. Without a
    // controller the hook answers "not logged in".
    CloudMenuActions::Hooks hooks;
    hooks.isLoggedIn = [this] { return services.controller != nullptr && services.controller->isLoggedIn(); };
    hooks.showPage = [this] (const juce::String& pageId) { main.showPage (pageId); };
    auto cloud = services.cloud;

    // Prompts given with the cloud services take precedence; otherwise the cloud actions ask
    // through the same service as the rest of the menus. The fallback goes into the local copy, so
    // services.cloud stays as it was given.
    if (cloud.prompts == nullptr)
        cloud.prompts = &prompts;

    cloudActions = std::make_unique<CloudMenuActions> (std::move (cloud), std::move (hooks));
}

MainMenuBar::~MainMenuBar()
{
    // A dialog the user has closed and which is already deleted leaves a null SafePointer here,
    // and deleting null does nothing. Deleting a dialog clears its pointer but leaves the array's
    // length alone, so the loop can go on.
    for (auto& dialog : dialogs)
        delete dialog.getComponent();
}

void MainMenuBar::showDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width,
                              int height)
{
    // Drops the entries of dialogs deleted since the last call, so that the list doesn't grow with
    // every dialog opened in a long session.
    dialogs.removeIf ([] (const auto& dialog) { return dialog == nullptr; });

    if (auto* dialog = Utils::ShowDialog (std::move (content), title, width, height))
        dialogs.add (dialog);
}

// Serves two callers: getMenu builds the popup from it, and perform builds the same entries again
// to check the chosen number. Both therefore judge by one set of rules, though the state may have
// changed between them.
MenuItems::State MainMenuBar::readState() const
{
    MenuItems::State state;
    state.onMainView = main.isMainViewShowing();
    state.jobWindowInFront = JobProgressWindow::isAnyInFront();
    // With nothing stored the theme counts as dark. Case is ignored, so "Dark" is dark too, and
    // any other stored text counts as light.
    state.darkTheme = settings.getValue ("theme", "dark").equalsIgnoreCase ("dark");
    // -1 is what the menu gets when no delay is stored, whereas a missing position below reads as
    // 0, the first position item.
    state.panelDelay = settings.getIntValue (panelDelayKey, -1);
    state.panelPosition = settings.getIntValue (panelPositionKey, 0);
    state.shortcuts = AppCommands::areShortcutsEnabled (&settings);
    state.language = Utils::LanguageInUse(); // ticked, whether chosen once or English by default
    state.tooltips = settings.getBoolValue (tooltipsKey, true);

    auto* controller = services.controller;
    state.hasController = controller != nullptr;

    // Without a controller the remaining fields keep the defaults of MenuItems::State. What
    // follows dereferences the controller, and latestSnapshot requires one.
    if (controller == nullptr)
        return state;

    state.recentFiles = controller->getRecentFiles();
    // The shared pointer keeps this snapshot alive to the end of the method, so the group pointer
    // taken from it stays valid even if a newer snapshot is published meanwhile. A setup without
    // an active group gives null, which counts as not calibrated.
    const auto snapshot = latestSnapshot();
    const auto* group = snapshot->activeGroup();
    state.referenceCalibrated = group != nullptr && group->hasReference();
    state.automaticPowerUp = snapshot->controls.automaticPowerUp;
    state.automaticShutDown = snapshot->controls.automaticShutDown;
    state.knobEnabled = snapshot->controls.knobEnabled;
    state.ledOff = snapshot->controls.ledOff;
    state.loggedIn = controller->isLoggedIn();
    state.userName = controller->getUserName();
    return state;
}

juce::StringArray MainMenuBar::getNames()
{
    juce::StringArray names;

    // Translated on each call instead of being kept, so the names follow a language installed
    // later.
    for (const auto& name : MenuItems::names())
        names.add (juce::translate (name));

    return names;
}

// Calls itself for sub menus, so entries may be nested to any depth. JUCE reports a choice by its
// item number alone, without the sub menu it came from, so numbers have to be unique across a menu
// and its sub menus.
juce::PopupMenu MainMenuBar::toPopupMenu (const std::vector<MenuItems::Entry>& entries)
{
    using Kind = MenuItems::Entry::Kind;
    juce::PopupMenu menu;

    for (const auto& entry : entries)
    {
        // Entries not marked as translated are shown as they stand, without a lookup in the
        // language table.
        const auto text = entry.translated ? juce::translate (entry.text) : entry.text;

        switch (entry.kind)
        {
        case Kind::item:
            menu.addItem (entry.number, text, entry.enabled, entry.ticked);
            break;
        case Kind::separator:
            menu.addSeparator();
            break;
        case Kind::subMenu:
            menu.addSubMenu (text, toPopupMenu (entry.items), entry.enabled);
            break;
        case Kind::header:
            menu.addSectionHeader (text);
            break;
        }
    }

    return menu;
}

juce::PopupMenu MainMenuBar::getMenu (int menuIndex) const
{
    return toPopupMenu (MenuItems::build (menuIndex, readState()));
}

void MainMenuBar::perform (int menuIndex, int number)
{
    // Only what the menu offers now: a number it does not list, or lists disabled, does nothing.
    const auto entries = MenuItems::build (menuIndex, readState());
    const auto* entry = MenuItems::find (entries, number);

    // The state may have changed while the menu was open. If the login ended in that time, for
    // instance, the entries are built for the new state and the number is checked against those.
    if (entry == nullptr || !entry->enabled)
        return;

    switch (menuIndex)
    {
    case MenuItems::fileMenu:
        performFile (number);
        break;
    case MenuItems::groupPresetMenu:
        performGroupPreset (number);
        break;
    case MenuItems::setupMenu:
        performSetup (number);
        break;
    case MenuItems::settingsMenu:
        performSettings (number);
        break;
    case MenuItems::userMenu:
        performUser (number);
        break;
    case MenuItems::helpMenu:
        performHelp (number);
        break;
    default:
        break;
    }
}

//==============================================================================
void MainMenuBar::performSettings (int number)
{
    namespace S = MenuItems::Settings;

    if (number == S::midi)
    {
        if (services.makeMidiSettings)
        {
            // At least its own width: the dialog grows for the longer texts of some languages.
            auto dialog = services.makeMidiSettings();
            // The width is read before the content is moved into showDialog, because the pointer
            // is null after the move. A content 40 pixels wider than midiDialogWidth widens the
            // dialog by 40; a narrower one leaves it at midiDialogWidth.
            const int width = juce::jmax (midiDialogWidth, dialog->getWidth());
            showDialog (std::move (dialog), TRANS ("ORV MIDI Settings"), width, midiDialogHeight);
        }
    }
    else if (number == S::darkTheme || number == S::lightTheme)
    {
        main.setTheme (number == S::darkTheme);
    }
    else if (number >= S::firstPanelDelay && number <= S::lastPanelDelay)
    {
        // The delay itself is stored, not the item's number, since readState passes the stored
        // value on as the delay.
        settings.setValue (panelDelayKey, S::panelDelayOfItem (number));
    }
    else if (number >= S::firstPanelPosition && number <= S::lastPanelPosition)
    {
        // Stored as an offset from the first position item: the first gives 0, the third gives 2.
        // Renumbering the items as a block keeps stored values valid, but reordering them changes
        // their meaning.
        settings.setValue (panelPositionKey, number - S::firstPanelPosition);
    }
    else if (number == S::shortcutsOn || number == S::shortcutsOff)
    {
        // Off is stored as an empty text, which reads back as off.
        settings.setValue (AppCommands::shortcutsKey, number == S::shortcutsOn ? juce::var (true) : juce::var (""));

        // Sent after the setting is stored, so that whatever handles the command can already read
        // the new value.
        if (services.performCommand)
            services.performCommand (AppCommands::keypressEnableDisable);
    }
    else if (number >= S::firstLanguage && number <= S::lastLanguage)
    {
        // The item's offset is the index into the table of names, so the language items must stand
        // in the same order as englishNames.
        main.setLanguage (LanguageTables::englishNames()[number - S::firstLanguage]);
    }
    else if (number == S::tooltipsOn || number == S::tooltipsOff)
    {
        settings.setValue (tooltipsKey, number == S::tooltipsOn);
    }
}

void MainMenuBar::performUser (int number)
{
    auto* controller = services.controller;

    if (controller == nullptr)
        return;

    // The login state decides which items count: logged out, only the login item has an effect;
    // logged in, only support and logout do.
    if (!controller->isLoggedIn())
    {
        if (number == MenuItems::User::login)
            main.showPage (PageIds::cloudLogin);
        return;
    }

    if (number == MenuItems::User::getSupport)
    {
        main.showPage (PageIds::cloudSupport);
        return;
    }

    if (number != MenuItems::User::logout)
        return;

    // Nobody is logged in from this moment; the service is asked for the computer's user on the
    // cloud's own worker, so that the window never waits for it.
    if (controller->getUserSettings() != nullptr && controller->getCloud().logOut())
    {
        prompts.inform (PromptService::Icon::info, TRANS ("Logged out"),
                        TRANS ("You logged out from your Cloud account!"));
    }
    else
    {
        // Also reached when there are no user settings: the condition stops at its first half
        // then, and the cloud is not asked to log out.
        prompts.inform (PromptService::Icon::warning, TRANS ("Logout Failed"),
                        TRANS ("Could not log out from your Cloud account!"));
    }

    // Follows a failed logout as well as a successful one, so the page that was showing is
    // replaced in both cases.
    showMainView();
}

void MainMenuBar::performHelp (int number)
{
    namespace H = MenuItems::Help;

    if (number == H::manual)
        openManual();
    else if (number == H::exportSetup)
        exportSetup();
    else if (number == H::about && services.makeAbout)
        showDialog (services.makeAbout(), TRANS ("About ORV"), aboutDialogWidth, aboutDialogHeight);
}

void MainMenuBar::openManual()
{
    // A default constructed File means no manual was given, and the one in the program's data
    // folder is used.
    const auto manual =
        services.manual != juce::File() ? services.manual : ProgramData::folder().getChildFile (manualFileName);

    if (!manual.existsAsFile())
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                        manual.getFullPathName() + TRANS (" cannot be found!"));
        return;
    }

    if (services.openDocument)
    {
        services.openDocument ("file:" + manual.getFullPathName());
        return;
    }

    // The opener may fail at once (no opener on the machine) or when it ends (no program for PDF
    // files); either way the user learns where the manual is.
    const auto failure =
        documentOpener.open (manual.getFullPathName(), [this, manual] (const DesktopOpener::Failure& ended)
                             { tellManualNotOpened (manual, ended); });

    // An empty reason means nothing has failed so far; a failure that shows only when the opener
    // ends comes through the callback above.
    if (failure.reason.isNotEmpty())
        tellManualNotOpened (manual, failure);
}

void MainMenuBar::tellManualNotOpened (const juce::File& manual, const DesktopOpener::Failure& failure)
{
    // The log gets the reason untranslated and with its detail, while the user sees the translated
    // reason without the detail. The reason therefore also serves as a key into the language
    // table.
    juce::Logger::writeToLog (juce::String (manualFileName) + " could not be opened: " + failure.reason + " (" +
                              failure.detail + "); it is at " + manual.getFullPathName());
    prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                    juce::String (manualFileName) + TRANS (" could not be opened: ") + TRANS (failure.reason) +
                        TRANS ("; it is at ") + manual.getFullPathName());
}

void MainMenuBar::exportSetup()
{
    const auto title = TRANS ("Export Setup to Desktop");

    // A missing controller is reported as a failed export, since the Help menu has its items even
    // without one.
    if (services.controller != nullptr && services.controller->zipSetupToDesktop ("Desktop"))
        prompts.inform (PromptService::Icon::info, title, TRANS ("Setup has been exported to the desktop."));
    else
        prompts.inform (PromptService::Icon::warning, title, TRANS ("Failed to export the setup to the desktop."));
}

//==============================================================================
bool MainMenuBar::saveBack (bool byUser)
{
    // An empty path counts as success, so a caller such as newSetup goes on when there is no file
    // to write to. A false result makes that caller stop before it replaces the setup.
    const auto path = services.controller != nullptr ? services.controller->getSetupPath() : juce::String();
    return path.isEmpty() || writeSetup (path, false, byUser);
}

bool MainMenuBar::writeSetup (const juce::String& path, bool duplicateDataFolder, bool byUser)
{
    auto* controller = services.controller;

    // The two calls differ in what they do with a setup read in part from a damaged file: the
    // user's own save writes it, the automatic one leaves the file alone. A missing controller
    // falls through to the error message.
    if (controller != nullptr && (byUser ? controller->saveSetup (path, duplicateDataFolder)
                                         : controller->WriteSetup (path, duplicateDataFolder)))
        return true;

    prompts.inform (PromptService::Icon::warning, TRANS ("Error"), TRANS ("The setup could not be saved: ") + path);
    return false;
}

void MainMenuBar::closeExtraWindows()
{
    if (services.closeExtraWindows)
        services.closeExtraWindows();
    else
        Utils::DeleteAllWindows();
}

void MainMenuBar::afterExtraWindowsClosed (std::function<void()> then)
{
    // The order matters: closing comes first because it may raise questions, then the answers are
    // awaited, and last the commands those answers queued. If `then` ran earlier, it could save or
    // replace the setup before an editor's changes had reached it.
    closeExtraWindows();
    OpenBoxes::afterAllAnswered (whileAlive ([this, then = std::move (then)] { afterQueuedCommands (then); }));
}

void MainMenuBar::afterQueuedCommands (std::function<void()> then)
{
    // `then` is dropped here, not run at once, because the continuations passed in use the
    // controller without checking for it.
    if (services.controller == nullptr)
        return;

    // The queue runs in order: an empty command after the ones posted so far ends after them.
    services.controller->runOnControllerThread ([] {}, whileAlive (std::move (then)));
}

void MainMenuBar::showMainView()
{
    // This builds a new page even if the main view is already showing, so a pointer taken from
    // getMainView before must not be used afterwards.
    main.showPage (PageIds::monitorController);
}

MonitorControllerComponent* MainMenuBar::getMainView() const
{
    // Null while another page shows or there is none, as after closeCurrentPage, so callers have
    // to check the result.
    return dynamic_cast<MonitorControllerComponent*> (main.getCurrentPage());
}

std::shared_ptr<const ControllerSnapshot> MainMenuBar::latestSnapshot() const
{
    // The assertion stops in debug builds only, so callers check for a controller first, as
    // readState does.
    jassert (services.controller != nullptr);

    if (services.snapshots == nullptr)
        return services.controller->latestSnapshot();

    // The newest one the controller thread handed over, though its message may not have come yet.
    services.snapshots->refresh();
    return services.snapshots->get();
}

juce::File MainMenuBar::getSetupFilesFolder() const
{
    // Without a controller the text is empty, and neither that nor a relative path such as
    // "Setups" is absolute, so both give an empty File. The check comes first because juce::File
    // expects an absolute path.
    const auto folder = services.controller != nullptr ? services.controller->getSetupFilesFolder() : juce::String();
    return juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File();
}
