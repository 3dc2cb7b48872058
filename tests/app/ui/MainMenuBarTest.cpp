/*
 * Chooses entries of the main window's menu bar by menu and item number, then checks what became
 * of the controller, the setup files, the user settings, the page shown and the questions asked.
 * MenuFixture starts a controller, makeMain builds the window around it with recording callbacks,
 * and choose drives one selection until the controller's queue, the message loop and the page
 * runner have caught up. Most items are rows of one table run by a single parameterised test; the
 * tests after it cover reads on worker threads, languages, the cloud login and editors that ask a
 * question before their window closes. Settings, flags and scripted answers have to be in place
 * before the step that reads them, and the window has to go before the publisher and the
 * controller it uses.
 */
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/MainComponent.h"
#include "calibration/ui/AcousticEditorComponent.h"
#include "calibration/ui/ProfilerComponent.h"
#include "cloud/CurlHttpClient.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/SnapshotPublisher.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "layout/ui/EditGroupComponent.h"
#include "layout/ui/GroupPresetInfoComponent.h"
#include "platform/JobRegistry.h"
#include "platform/JobRunner.h"
#include "settings/ui/StoreSettingsComponent.h"
#include "setup/ApplicationFolders.h"
#include "setup/SetupNames.h"
#include "setup/TemplateSetup.h"
#include "sim/cloud/CloudServer.h"
#include "support/ControllerCommands.h"
#include "support/ControllerFixture.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompts.h"
#include "support/TurnMessageLoop.h"
#include "support/WatchedHttpClient.h"
#include "ui/JucePromptService.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

#include <cstdlib>

namespace
{
namespace F = MenuItems::File;
namespace G = MenuItems::GroupPreset;
namespace S = MenuItems::Setup;
namespace T = MenuItems::Settings;
namespace H = MenuItems::Help;

/** The main component of a controller on a simulated network with two monitors placed, its user
    settings in a temporary file, the real main control view as its page and the prompts scripted.
    What the program gives the menu bar (commands, quit, dialogs, the document opener) is recorded. */
class MenuFixture : public ControllerFixture
{
public:
    using ControllerFixture::broadcasts;
    using ControllerFixture::controller;
    using ControllerFixture::platform;
    using ControllerFixture::root;

    // The settings file lies under the test's own root folder, so values stored by one test do not
    // reach the next.
    MenuFixture()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "ORVv4";
        // A negative value switches off JUCE's timed save. Changed values stay in memory until the
        // object is saved or destroyed, so no timer writes the file while a test turns the message
        // loop.
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (root.getChildFile ("user.cfg"), options);
    }

    // Starts with the plain services. A fixture that needs other services overrides this and
    // passes its change to startController, because the controller is given its services when it
    // starts.
    void SetUp() override { startController(); }

    /** The controller, with the services a test changes, and two monitors placed in the group. */
    void startController (const std::function<void (MainController::Services&)>& change = {})
    {
        // The base fixture supplies the services; this copy is adjusted and then handed to start,
        // so each start begins from the same defaults.
        auto s = services();
        s.userSettings = settings.get();
        s.logFile = root.getChildFile ("orv4.log");
        // The log file gets a first line before the controller starts, so the path named in the
        // services already leads to an existing file.
        s.logFile.replaceWithText ("ORV4 starting...\n");

        // An empty std::function tests false, and calling it would throw. The change runs after
        // the defaults above and before the start, so it can replace either of them and still
        // reach the controller.
        if (change)
            change (s);

        start (s);
        // A non-owning pointer for tests that look at the device itself. It belongs to the
        // controller started here: startAgain destroys that controller and does not renew the
        // pointer.
        firstMonitor = &placeInGroup ("Q201A", 0x10A001, 1, 0);
        placeInGroup ("Q201A", 0x10A002, 1, 1);
    }

    ~MenuFixture() override
    {
        // The dialogs go first, while the window and the services their contents may use still
        // exist. The window follows, and last the translation table is removed: JUCE keeps it for
        // the whole process, so a test that chose German would otherwise leave the next one with
        // German texts.
        closeDialogs();
        main.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Builds the window from the fixture's present state. menuPrompts, closeRealWindows,
    // manualBesideTheProgram, realOpener and firstPageAsBuilt are read during this call, so a test
    // sets them beforehand; changing one later does not alter a window already built. Calling it
    // again replaces the window, which the tests use to try another setting.
    void makeMain()
    {
        setupSource = std::make_unique<ControllerSetupSource> (*controller);
        // The factories run when a page is shown, not here, so each showing makes a new component
        // on the controller of that moment.
        PageFactory pages;
        pages.add (PageIds::monitorController,
                   [this]
                   {
                       MonitorControllerComponent::Options options;
                       // With both delays at zero, the view's delayed work is due at once and can
                       // happen within the short turns of the message loop that the tests make.
                       options.updateNoticeDelayMs = 0;
                       options.focusDelayMs = 0;
                       // The version check is answered by this fixed text, so building the view
                       // does not depend on a server.
                       options.checkForNewVersion = [] { return juce::String ("no"); };
                       // The view asks through the scripted prompts even when menuPrompts is set:
                       // that pointer replaces what the menu bar asks through, not what the page
                       // asks through.
                       return std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
                   });
        // The group page is the real component because several cases open it from the menu and a
        // language change has to build it again.
        pages.add (PageIds::editGroup, [this] { return std::make_unique<EditGroupComponent> (*controller, prompts); });

        // The pages of other areas stand in as empty components carrying their id.
        for (const auto* id : {PageIds::createLayout, PageIds::openLayout, PageIds::calibrate, PageIds::refCal,
                               PageIds::cloudLogin, PageIds::cloudSupport})
            pages.add (id, [] { return std::make_unique<juce::Component>(); });

        // A publisher put here by the test beforehand is kept. TheMenusReadTheSnapshotNotTheSetup
        // relies on this to show the menus a state the controller does not have. A second makeMain
        // also keeps the first one's publisher.
        if (snapshots == nullptr)
            snapshots = std::make_unique<SnapshotPublisher> (*controller);

        MenuServices menus;
        menus.controller = controller.get();
        menus.snapshots = snapshots.get();
        // Commands and quits are recorded and not carried out, so File > Exit can be chosen
        // without ending the test program.
        menus.performCommand = [this] (int id) { commands.push_back (id); };
        menus.quit = [this] { ++quits; };
        // A label's constructor argument is its component name. The dialog tests read that name
        // back from the content component to tell which of the two pages was put in the dialog.
        menus.makeMidiSettings = [] { return std::make_unique<juce::Label> ("midi page"); };
        menus.makeAbout = [] { return std::make_unique<juce::Label> ("about page"); };
        if (!realOpener)
            menus.openDocument = [this] (const juce::String& document)
            {
                // The recorder takes the place of the desktop's opener and returns true, after
                // which ManualIsOpened expects no report. With realOpener set, this callback is
                // not assigned and MenuServices keeps what it has by default.
                documents.add (document);
                return true;
            };
        // The path points into the test's root, where no manual exists until a case creates one.
        // That lets one case find it and another get the report with its path.
        if (!manualBesideTheProgram)
            menus.manual = root.getChildFile ("bin/ORV4Manual.pdf");
        // Counting is enough for cases that open no extra windows. The editor tests set
        // closeRealWindows, since the question they wait for is asked when a real window closes.
        if (!closeRealWindows)
            menus.closeExtraWindows = [this] { ++windowClosings; };
        // The pages and menus are moved into the window, so the two local objects are spent after
        // this. The prompts are chosen here once, for the life of this window.
        main =
            std::make_unique<MainComponent> (*settings, *setupSource, menuPrompts != nullptr ? *menuPrompts : prompts,
                                             std::move (pages), std::move (menus));

        // A setup never saved starts on the layout wizard: the menus are tried on the main view.
        if (!firstPageAsBuilt && !main->isMainViewShowing())
            main->showPage (PageIds::monitorController);

        // Lets messages posted while the window was built arrive before the test looks at it or
        // chooses an item.
        pump();
    }

    // Dispatches messages for 20 ms and returns. It waits for no condition, so a result that comes
    // from a worker thread needs finishReads or turnMessageLoopUntil as well.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Makes one menu selection and carries it through to its end. The order matters: the item may
    // queue work for the controller, that work may post messages, and those may start a read, so
    // each stage is drained before the next. Without this the checks would see a half-finished
    // change.
    void choose (int menu, int number)
    {
        // JUCE's callback takes the item's number first and the menu's index second, the reverse
        // of this method's parameters.
        main->menuItemSelected (number, menu);
        runQueuedControllerCommands (*controller);
        pump();
        finishReads();
    }

    /** A setup file is read on the pages' runner: its job ends, its answer comes on the message
        thread, the read setup is put in place on the controller thread and the page follows. */
    void finishReads()
    {
        // A failed ASSERT leaves this method, not the test that called it; the test goes on to its
        // own checks. The wait covers the pages' shared runner, not a runner a test makes for
        // itself.
        ASSERT_TRUE (turnMessageLoopUntil ([] { return !JobRunner::pages().isBusy(); }));
        // The job's answer is a message, so it is dispatched before the controller's queue is run;
        // the second turn of the loop then lets the page react to the setup now in place. Draining
        // the queue first would find nothing of this read in it.
        pump();
        runQueuedControllerCommands (*controller);
        pump();
    }

    juce::File setupFile (const juce::String& name) const
    {
        // Resolved against the folder the controller reports, so the tests follow the controller
        // if that folder changes.
        return juce::File (controller->getSetupFilesFolder()).getChildFile (name);
    }

    /** Gives the open setup a file of that name in the setup-files folder. */
    void saveAs (const juce::String& name)
    {
        // Besides writing the file, this makes it the open setup and puts it first among the
        // recent files. Saving "A.tyr" and then "B.tyr" leaves B open, with A as the second recent
        // entry. Many cases depend on both effects.
        ASSERT_TRUE (controller->WriteSetup (setupFile (name).getFullPathName(), false));
    }

    int groups() const { return controller->getGroupCount(); }

    /** The controller made again and started as the program starts it, on these settings: its
        read of the last used setup is under way when this returns. */
    void startAgain()
    {
        // The window uses the controller, so it is destroyed before it, and so is the publisher.
        main.reset();
        snapshots.reset(); // it follows the controller's broadcasters
        controller.reset();
        auto s = services();
        // The same settings object is passed on, so the new controller finds the last used setup
        // that the earlier one stored.
        s.userSettings = settings.get();
        s.logFile = root.getChildFile ("orv4.log");
        // Unlike startController, this goes through create and initialise, places no monitors and
        // does not wait for the read. A test can therefore hold, stop or overtake the read before
        // the message loop turns.
        create (s);
        controller->initialise (versionText);
    }

    /** The template setup of the controller's folders (the file need not exist). */
    juce::File templateFile() const
    {
        // Built from the same platform object as the fixture's controller, so a file put here is
        // the one the controller imports as its template.
        return ApplicationFolders (platform).getTemplateFolder().getChildFile (TemplateSetup::templateFileName);
    }

    juce::String pageId() const
    {
        // Gives an empty text when no page is shown, so a comparison with a page id fails with a
        // readable difference and no null pointer is followed.
        return main->getCurrentPage() != nullptr ? main->getCurrentPage()->getComponentID() : juce::String();
    }

    /** A group added, as the controller thread does it. */
    void addGroup()
    {
        // The addition is drained from the queue at once, so the group count is up to date when
        // this returns. The change is in memory; a test that needs it in a file saves afterwards.
        controller->addGroup();
        runQueuedControllerCommands (*controller);
    }

    bool firstPageAsBuilt = false; // makeMain keeps the page the window chose (none, the wizard)

    MonitorControllerComponent* view() const
    {
        // Null both when no page is shown and when another page is. A check for non-null thus says
        // that the main view is up, and one for null says just that it is not.
        return dynamic_cast<MonitorControllerComponent*> (main->getCurrentPage());
    }

    /** The open dialog of that title, if any. */
    static juce::DialogWindow* findDialog (const juce::String& title)
    {
        // Searches JUCE's list of top-level windows, which covers the whole process, by component
        // name. The static form lets checks that ignore their fixture argument call it too.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == title)
                    return dialog;

        return nullptr;
    }

    static void closeDialogs()
    {
        // Counts down, so a window that leaves the list does not shift those still to be visited.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                dialog->exitModalState (0);

        // JUCE reports the end of a modal state by a later message. Turning the loop here lets
        // that message delete the dialogs before the fixture goes on to destroy the window.
        pump();
    }

    juce::String lastReport() const
    {
        // Calling back() on an empty vector is undefined, so no report gives an empty text. A test
        // that expects a message then fails on the text instead of crashing.
        return prompts.reports.empty() ? juce::String() : prompts.reports.back().message;
    }
    juce::String lastReportTitle() const
    {
        return prompts.reports.empty() ? juce::String() : prompts.reports.back().title;
    }

    // Members are destroyed in reverse order of declaration. The window, declared after the
    // settings, the setup source, the prompts and the publisher it was given, therefore goes
    // before them.
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<ControllerSetupSource> setupSource;
    ScriptedPrompts prompts;
    PromptService* menuPrompts = nullptr;         ///< what the menus ask through instead of `prompts`
    std::unique_ptr<SnapshotPublisher> snapshots; ///< what the menus read; made by makeMain when not set
    std::unique_ptr<MainComponent> main;
    // The command numbers in the order the menus asked for them, so a case can compare the whole
    // list and notice an extra command as well as a wrong one.
    std::vector<int> commands;
    juce::StringArray documents;
    int quits = 0;
    int windowClosings = 0;
    bool closeRealWindows = false;       ///< the menus close the extra windows themselves, not the counter
    bool manualBesideTheProgram = false; ///< the menus look for the manual where the program does
    bool realOpener = false;             ///< the menus hand the manual to xdg-open, as the program does
    KNetDevice* firstMonitor = nullptr;
    juce::StringPairArray settingsBeforeChoice; ///< the user settings just before the item is chosen
};

/** One menu item: what the test arranges, which item it chooses, what it then finds. */
struct ActionCase
{
    // Becomes the last part of the GoogleTest name, so it has to be unique in the table and hold
    // nothing but letters, digits and underscores.
    const char* name;
    int menu, number;
    // Runs before makeMain: the controller, settings and files exist, the window does not, so main
    // is null and view() must not be used here. The check runs once the selection has been carried
    // through.
    std::function<void (MenuFixture&)> prepare;
    std::function<void (MenuFixture&)> check;
};

// Joins the fixture with a table row as its parameter. GoogleTest makes a new object for each row,
// so files, settings and answers of one row are not seen by another.
class MenuActionTest : public MenuFixture, public ::testing::WithParamInterface<ActionCase>
{
};

// Stands in a row that needs no arrangement, so the test can call prepare without testing for an
// empty function.
void nothing (MenuFixture&) {}

// clang-format off
const ActionCase actionCases[] = {
    //==========================================================================
    // File
    {"NewSavesBackAndStartsAnEmptySetup", MenuItems::fileMenu, F::newSetup,
     [] (MenuFixture& f) { f.saveAs ("Old.tyr"); f.addGroup(); f.setupFile ("Old.tyr").deleteFile(); },
     [] (MenuFixture& f)
     {
         // The file was saved with one group, then a second was added in memory and the file
         // deleted. A file with "Groups: 2" can thus have been written by nothing but the menu
         // item, and before the setup was replaced. The single group found afterwards belongs to
         // the new setup.
         EXPECT_TRUE (f.setupFile ("Old.tyr").existsAsFile()) << "written back first";
         EXPECT_TRUE (f.setupFile ("Old.tyr").loadFileAsString().contains ("Groups: 2"));
         EXPECT_EQ (f.controller->getSetupPath(), "");
         EXPECT_EQ (f.groups(), 1);
         EXPECT_EQ (f.pageId(), PageIds::createLayout);
         EXPECT_EQ (f.windowClosings, 1);
     }},
    {"OpenReadsTheChosenFile", MenuItems::fileMenu, F::open,
     [] (MenuFixture& f)
     {
         f.addGroup();
         f.saveAs ("Studio.tyr");
         // Leaves the saved setup for a new one, so the two groups checked later have to come from
         // the file that was read.
         f.controller->newSetup();
         f.prompts.chooseFileAnswer (f.setupFile ("Studio.tyr"));
     },
     [] (MenuFixture& f)
     {
         // An ASSERT, because the next checks index the first chooser; with none recorded they
         // would read past the end of the vector.
         ASSERT_EQ (f.prompts.choosers.size(), 1u);
         EXPECT_EQ (f.prompts.questions.back().title, "ORV4 - Open the TYR File...");
         EXPECT_EQ (f.prompts.choosers[0].initial, juce::File (f.controller->getSetupFilesFolder()));
         EXPECT_EQ (f.prompts.choosers[0].patterns, "*.tyr");
         EXPECT_FALSE (f.prompts.choosers[0].save);
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Studio.tyr").getFullPathName());
         EXPECT_EQ (f.groups(), 2);
         EXPECT_NE (f.view(), nullptr);
     }},
    {"OpenCancelledChangesNothing", MenuItems::fileMenu, F::open,
     [] (MenuFixture& f) { f.saveAs ("Studio.tyr"); },
     [] (MenuFixture& f)
     {
         // No chooser answer was queued, which counts as a cancel: the open setup keeps its path
         // and the user is told nothing.
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Studio.tyr").getFullPathName());
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"OpenADamagedFileKeepsTheSetupAndSaysSo", MenuItems::fileMenu, F::open,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         // The file exists and can be opened, so the failure has to come from reading its contents
         // as a setup and not from the path.
         f.setupFile ("Broken.tyr").replaceWithText ("not a setup");
         f.prompts.chooseFileAnswer (f.setupFile ("Broken.tyr"));
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Studio.tyr").getFullPathName());
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_EQ (f.lastReport(), "The setup file could not be read: " + f.setupFile ("Broken.tyr").getFullPathName());
         EXPECT_EQ (f.prompts.icons.back(), PromptService::Icon::warning);
         EXPECT_NE (f.view(), nullptr);
     }},
    {"OpenAfterAFailedSaveBackKeepsTheOpenSetup", MenuItems::fileMenu, F::open,
     [] (MenuFixture& f)
     {
         f.saveAs ("Other.tyr");
         // The open setup is given a file in a folder that is then deleted, so writing it back has
         // to fail. The file the user picks is valid, which shows that the failed save is what
         // stops the opening.
         const auto gone = f.root.getChildFile ("gone/Studio.tyr");
         gone.getParentDirectory().createDirectory();
         ASSERT_TRUE (f.controller->WriteSetup (gone.getFullPathName(), false));
         gone.getParentDirectory().deleteRecursively();
         f.prompts.chooseFileAnswer (f.setupFile ("Other.tyr"));
     },
     [] (MenuFixture& f)
     {
         const auto gone = f.root.getChildFile ("gone/Studio.tyr").getFullPathName();
         // The report names the file that could not be written, not the one that was chosen.
         EXPECT_EQ (f.lastReport(), "The setup could not be saved: " + gone);
         EXPECT_EQ (f.controller->getSetupPath(), gone) << "its changes are not dropped for another setup";
     }},
    {"OpenRecentReadsThatEntry", MenuItems::fileMenu, F::firstRecent + 1,
     [] (MenuFixture& f) { f.saveAs ("A.tyr"); f.saveAs ("B.tyr"); },
     [] (MenuFixture& f)
     {
         // Two saves leave the recent list as B, A. The row chooses firstRecent + 1, the second
         // entry, which is A, and reading it moves A to the front.
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("A.tyr").getFullPathName());
         EXPECT_EQ (f.controller->getRecentFiles()[0], f.setupFile ("A.tyr").getFullPathName());
     }},
    {"OpenRecentOfAFileThatIsGoneSaysSo", MenuItems::fileMenu, F::firstRecent + 1,
     [] (MenuFixture& f) { f.saveAs ("A.tyr"); f.saveAs ("B.tyr"); f.setupFile ("A.tyr").deleteFile(); },
     [] (MenuFixture& f)
     {
         // The same list as above, but A's file has been deleted. The read fails and B stays open
         // with its path unchanged.
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_EQ (f.lastReport(), "The setup file could not be read: " + f.setupFile ("A.tyr").getFullPathName());
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("B.tyr").getFullPathName());
         EXPECT_TRUE (f.setupFile ("B.tyr").existsAsFile()) << "written back first";
         EXPECT_NE (f.view(), nullptr);
     }},
    {"SaveWritesTheSetupBackToItsFile", MenuItems::fileMenu, F::save,
     [] (MenuFixture& f) { f.saveAs ("Studio.tyr"); f.setupFile ("Studio.tyr").deleteFile(); },
     [] (MenuFixture& f)
     {
         // The file was deleted after the save that named it, so its presence proves a new write;
         // the empty chooser list shows that a setup with a known file is saved without asking.
         EXPECT_TRUE (f.setupFile ("Studio.tyr").existsAsFile());
         EXPECT_TRUE (f.prompts.choosers.empty());
     }},
    {"SaveOfASetupWithoutFileAsksForOne", MenuItems::fileMenu, F::save,
     [] (MenuFixture& f) { f.prompts.chooseFileAnswer (f.setupFile ("Fresh")); },
     [] (MenuFixture& f)
     {
         // Nothing was saved beforehand, so the setup has no path and Save has to act as Save As.
         // The typed "Fresh" ends up as "Fresh.tyr", both on disk and as the open setup's path.
         ASSERT_EQ (f.prompts.choosers.size(), 1u);
         EXPECT_TRUE (f.prompts.choosers[0].save);
         EXPECT_TRUE (f.setupFile ("Fresh.tyr").existsAsFile()) << "the extension is added";
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Fresh.tyr").getFullPathName());
     }},
    {"SaveAsWritesUnderTheNewNameWithTheDataFolder", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         f.saveAs ("Old.tyr");
         // A setup's data folder takes the file's name without the extension and with an
         // underscore in front, so "Old.tyr" goes with "_Old". The file made here stands for
         // stored calibration data.
         f.setupFile ("_Old/Group/1001.tt").create();
         f.prompts.chooseFileAnswer (f.setupFile ("New.tyr"));
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.prompts.questions.back().title, "ORV4 - Save As...");
         EXPECT_TRUE (f.setupFile ("New.tyr").existsAsFile());
         // The data is copied, not moved: the old setup's folder must keep its file, since that
         // setup can still be opened.
         EXPECT_TRUE (f.setupFile ("_New/Group/1001.tt").existsAsFile());
         EXPECT_TRUE (f.setupFile ("_Old/Group/1001.tt").existsAsFile());
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("New.tyr").getFullPathName());
         EXPECT_EQ (f.controller->getRecentFiles()[0], f.setupFile ("New.tyr").getFullPathName());
         EXPECT_NE (f.view(), nullptr);
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"SaveAsWithoutExtensionAsksBeforeReplacingTheFileItNames", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         // The user types "Studio", but the file to be written is "Studio.tyr", which already
         // exists. The dialog was given a name that does not exist, so the question about
         // replacing has to come after the extension is added.
         f.setupFile ("Studio.tyr").replaceWithText ("another setup");
         f.prompts.chooseFileAnswer (f.setupFile ("Studio"));
         f.prompts.answer (false);
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.prompts.questions.back().message,
                    f.setupFile ("Studio.tyr").getFullPathName() +
                        "\nA file of this name already exists. Do you want to replace it?");
         // The No leaves both sides as they were: the other file keeps its text and the open setup
         // still has no path.
         EXPECT_EQ (f.setupFile ("Studio.tyr").loadFileAsString(), "another setup");
         EXPECT_EQ (f.controller->getSetupPath(), "");
     }},
    {"SaveAsWithoutExtensionReplacesWhenTold", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         f.setupFile ("Studio.tyr").replaceWithText ("another setup");
         f.prompts.chooseFileAnswer (f.setupFile ("Studio"));
         f.prompts.answer (true);
     },
     [] (MenuFixture& f)
     {
         // The Yes replaces the placeholder text with a real setup, recognised by its magic line.
         EXPECT_TRUE (f.setupFile ("Studio.tyr").loadFileAsString().contains ("Magic: ORV4_v2"));
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Studio.tyr").getFullPathName());
     }},
    {"SaveAsWithADottedNameWritesATyrFileListedWithItsOwnDataFolder", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         f.setupFile ("_Studio/Group/1001.tt").create();
         // The ".2" is part of the name and not an extension. The results must be "Room 1.2.tyr"
         // and "_Room 1.2"; taking off everything after the dot would give "_Room 1", which "Room
         // 1.3" would then share.
         f.prompts.chooseFileAnswer (f.setupFile ("Room 1.2"));
     },
     [] (MenuFixture& f)
     {
         // Searches with the pattern the Open dialog uses, so a file written without the right
         // extension would not be in this list.
         const auto listed = juce::File (f.controller->getSetupFilesFolder())
                                 .findChildFiles (juce::File::findFiles, false, "*.tyr");
         EXPECT_TRUE (listed.contains (f.setupFile ("Room 1.2.tyr"))) << "File > Open lists it";
         EXPECT_FALSE (f.setupFile ("Room 1.2").exists());
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Room 1.2.tyr").getFullPathName());
         EXPECT_TRUE (f.setupFile ("_Room 1.2/Group/1001.tt").existsAsFile());
         EXPECT_FALSE (f.setupFile ("_Room 1").exists());

         // The next dotted name has a data folder of its own: nothing of the first is shared.
         f.prompts.chooseFileAnswer (f.setupFile ("Room 1.3"));
         // A second Save As on the same window, with the first dotted name still open. Its data
         // folder has to be a new one copied from the first.
         f.choose (MenuItems::fileMenu, F::saveAs);
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Room 1.3.tyr").getFullPathName());
         EXPECT_EQ (f.controller->getActiveGroupDataFolder().getParentDirectory(), f.setupFile ("_Room 1.3"));
         // Marks the copy. The first folder's file was created empty and must still read as empty,
         // which it would not if both setups used one folder.
         f.setupFile ("_Room 1.3/Group/1001.tt").replaceWithText ("calibrated as 1.3");
         EXPECT_EQ (f.setupFile ("_Room 1.2/Group/1001.tt").loadFileAsString(), "");
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"SaveAsRefusesANameWithAHash", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f) { f.prompts.chooseFileAnswer (f.setupFile ("Bad#Name.tyr")); },
     [] (MenuFixture& f)
     {
         // The name is refused before anything is written: no file appears, the setup gets no
         // path, and the box shows the same text as the shared name rule.
         EXPECT_FALSE (f.setupFile ("Bad#Name.tyr").exists());
         EXPECT_EQ (f.controller->getSetupPath(), "");
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_EQ (f.lastReport(), Utils::getInvalidSetupNameMessage());
     }},
    {"SaveAsThatCannotWriteSaysSo", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f) { f.prompts.chooseFileAnswer (f.root.getChildFile ("no-such-folder/Studio.tyr")); },
     [] (MenuFixture& f)
     {
         // The parent folder does not exist, so the write fails. Just the start of the text is
         // compared here, because the path follows it.
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_TRUE (f.lastReport().startsWith ("The setup could not be saved: "));
     }},
    {"AFailedSaveAsKeepsTheSetupsNameAndFile", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         f.setupFile ("_Studio/Group/1001.tt").create();
         f.setupFile ("Studio2.tyr").createDirectory(); // no file can be written there
         f.prompts.chooseFileAnswer (f.setupFile ("Studio2.tyr"));
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_EQ (f.lastReport(), "The setup could not be saved: " + f.setupFile ("Studio2.tyr").getFullPathName());
         // The path, the name shown and the recent list must all still point to the old file. If
         // they changed before the write succeeded, the next Save would go to a place that cannot
         // be written.
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Studio.tyr").getFullPathName());
         EXPECT_EQ (f.controller->getSetupFileName(), "Studio.tyr") << "the window keeps naming the open setup";
         EXPECT_EQ (f.controller->getRecentFiles()[0], f.setupFile ("Studio.tyr").getFullPathName());
         EXPECT_FALSE (f.setupFile ("_Studio2").exists()) << "no data folder without its file";
         EXPECT_TRUE (f.setupFile ("_Studio/Group/1001.tt").existsAsFile());
     }},
    {"SaveAsWithADotFirstWritesTheSetupUnderThatName", MenuItems::fileMenu, F::saveAs,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         f.setupFile ("_Studio/Group/1001.tt").create();
         f.prompts.chooseFileAnswer (f.setupFile (".hidden"));
     },
     [] (MenuFixture& f)
     {
         // The name rule refuses no dot; the dialogs list the file it makes (ChooserBrowserTest).
         EXPECT_TRUE (f.prompts.reports.empty());
         // A leading dot must not be taken for the start of an extension, which would leave an
         // empty name. ".hidden" becomes ".hidden.tyr", and its data folder "_.hidden".
         EXPECT_TRUE (f.setupFile (".hidden.tyr").existsAsFile());
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile (".hidden.tyr").getFullPathName());
         EXPECT_TRUE (f.setupFile ("_.hidden/Group/1001.tt").existsAsFile());
     }},
    {"ImportConvertsAnOlderSetupIntoTheSetupFiles", MenuItems::fileMenu, F::importOldSetup,
     [] (MenuFixture& f)
     {
         // An older setup is made by writing a current one outside the setup folder and replacing
         // its magic line. The importer is then given a file whose contents are otherwise
         // complete.
         const auto old = f.root.getChildFile ("ORVv3/Old.tyr");
         old.getParentDirectory().createDirectory();
         ASSERT_TRUE (f.controller->WriteSetup (old.getFullPathName(), false));
         old.replaceWithText (old.loadFileAsString().replace ("Magic: ORV4_v2", "Magic: ORVv3_1"));
         // Leaves the old file, so that it is not the open setup while it is imported. The
         // two-group setup made next is saved and its file deleted, so finding that file again
         // proves the write-back before the import.
         f.controller->newSetup();
         f.addGroup();
         f.saveAs ("Current.tyr");
         f.setupFile ("Current.tyr").deleteFile();
         f.prompts.chooseFileAnswer (old);
     },
     [] (MenuFixture& f)
     {
         EXPECT_TRUE (f.setupFile ("Current.tyr").loadFileAsString().contains ("Groups: 2")) << "written back first";
         EXPECT_EQ (f.prompts.questions.back().title, "ORV4 - Import ORV3 Setup...");
         // The imported setup is opened from the setup folder under its own name, not from where
         // it was chosen, and its file carries the current magic line.
         EXPECT_EQ (f.controller->getSetupPath(), f.setupFile ("Old.tyr").getFullPathName());
         EXPECT_TRUE (f.setupFile ("Old.tyr").loadFileAsString().contains ("Magic: ORV4_v2"));
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"ExitQuits", MenuItems::fileMenu, F::exit, nothing,
     [] (MenuFixture& f) { EXPECT_EQ (f.quits, 1); }},

    //==========================================================================
    // Group Preset
    {"AddAddsAndActivatesAGroup", MenuItems::groupPresetMenu, G::add, nothing,
     [] (MenuFixture& f)
     {
         // One group before, two after. Group numbers start at 1, so the new group is active as
         // number 2.
         EXPECT_EQ (f.groups(), 2);
         EXPECT_EQ (f.controller->getActiveGroupNumber(), 2);
         EXPECT_EQ (f.windowClosings, 1);
         ASSERT_NE (f.main->getCurrentPage(), nullptr);
         EXPECT_EQ (f.main->getCurrentPage()->getComponentID(), PageIds::editGroup);
     }},
    {"AddRefusesAnEleventhGroup", MenuItems::groupPresetMenu, G::add,
     [] (MenuFixture& f) { for (int i = 1; i < 10; ++i) f.addGroup(); },
     [] (MenuFixture& f)
     {
         // The loop in prepare runs nine times on top of the first group, which makes ten, the
         // most allowed. The refusal comes before anything is closed, so the window counter stays
         // at 0.
         EXPECT_EQ (f.groups(), 10);
         EXPECT_EQ (f.lastReportTitle(), "Info");
         EXPECT_EQ (f.lastReport(), "No more group presets allowed.");
         EXPECT_EQ (f.windowClosings, 0);
     }},
    {"DuplicateCopiesTheActiveGroup", MenuItems::groupPresetMenu, G::duplicate,
     [] (MenuFixture& f) { f.saveAs ("Studio.tyr"); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.groups(), 2);
         // The file was saved with one group and no Save was chosen since, so the second group in
         // it shows that Duplicate saves by itself.
         EXPECT_TRUE (f.setupFile ("Studio.tyr").loadFileAsString().contains ("Groups: 2")) << "saved back";
     }},
    {"DuplicateRefusesAnEleventhGroup", MenuItems::groupPresetMenu, G::duplicate,
     [] (MenuFixture& f) { for (int i = 1; i < 10; ++i) f.addGroup(); },
     [] (MenuFixture& f)
     {
         // Duplicating is held to the same limit of ten as adding, with the same message.
         EXPECT_EQ (f.groups(), 10);
         EXPECT_EQ (f.lastReport(), "No more group presets allowed.");
     }},
    {"DeleteAnsweredYesDeletesTheActiveGroup", MenuItems::groupPresetMenu, G::remove,
     [] (MenuFixture& f) { f.addGroup(); f.prompts.answer (true); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.prompts.questions.back().title, "Notification");
         EXPECT_EQ (f.prompts.questions.back().message,
                    "The current group will be deleted, are you sure you want to proceed?");
         EXPECT_EQ (f.prompts.questions.back().okText, "Yes");
         EXPECT_EQ (f.prompts.questions.back().cancelText, "No");
         EXPECT_EQ (f.groups(), 1);
         EXPECT_NE (f.view(), nullptr);
     }},
    {"DeleteAnsweredNoOnlyClosesTheWindows", MenuItems::groupPresetMenu, G::remove,
     [] (MenuFixture& f) { f.addGroup(); f.prompts.answer (false); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.groups(), 2);
         // The extra windows are closed even though the answer is No, so closing them does not
         // depend on the deletion.
         EXPECT_EQ (f.windowClosings, 1);
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"DeleteOfTheLastGroupAnsweredNoOnlyClosesTheWindows", MenuItems::groupPresetMenu, G::remove,
     [] (MenuFixture& f) { f.prompts.answer (false); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.groups(), 1);
         EXPECT_EQ (f.windowClosings, 1);
         // With one group the question is still asked first. No ends it without a word; the
         // refusal comes after a Yes, as the next row shows.
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"DeleteOfTheLastGroupIsRefused", MenuItems::groupPresetMenu, G::remove,
     [] (MenuFixture& f) { f.prompts.answer (true); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.groups(), 1);
         EXPECT_EQ (f.lastReportTitle(), "Info");
         EXPECT_EQ (f.lastReport(), "The last group cannot be deleted, there must be at least one group.");
     }},
    {"EditSavesBackAndShowsTheGroupPage", MenuItems::groupPresetMenu, G::edit,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         // Changed after the save, so the new text is in memory and not in the file. Finding it
         // there later proves that the item wrote the setup back before the page changed.
         f.controller->getGroupSettings().setDescription ("saved back");
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.windowClosings, 1);
         EXPECT_TRUE (f.setupFile ("Studio.tyr").loadFileAsString().contains ("saved back"));
         ASSERT_NE (f.main->getCurrentPage(), nullptr);
         EXPECT_EQ (f.main->getCurrentPage()->getComponentID(), PageIds::editGroup);
     }},
    {"CalibrateSavesBackAndShowsTheCalibrationPage", MenuItems::groupPresetMenu, G::calibrate,
     [] (MenuFixture& f)
     {
         f.saveAs ("Studio.tyr");
         f.controller->getGroupSettings().setDescription ("saved back");
         f.controller->soloDevice (f.firstMonitor->getDisplayModelName(), true);
         // Confirms the solo before the menu is used. If it had not taken hold, the later check
         // for "normal" would pass without showing anything.
         ASSERT_EQ (f.firstMonitor->getLayoutState(), "soloed");
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.windowClosings, 1);
         EXPECT_TRUE (f.setupFile ("Studio.tyr").loadFileAsString().contains ("saved back"));
         EXPECT_EQ (f.pageId(), PageIds::calibrate);
         EXPECT_EQ (f.firstMonitor->getLayoutState(), "normal") << "solo cleared";
     }},
    {"StandardLoudnessShowsTheReferencePage", MenuItems::groupPresetMenu, G::standardLoudness, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.pageId(), PageIds::refCal);
         // This item changes the page but leaves the extra windows open, unlike Edit and
         // Calibrate.
         EXPECT_EQ (f.windowClosings, 0);
     }},
    // Its warning of a preset with flat shelves is the opener's own (ProfilerComponentTest).
    {"TonecraftOpensItsWindow", MenuItems::groupPresetMenu, G::tonecraft, nothing,
     [] (MenuFixture& f)
     {
         const auto windows = Utils::GetOpenWindows();
         // An ASSERT, since the lines below index the first window.
         ASSERT_EQ (windows.size(), 1);
         EXPECT_EQ (windows[0]->getName(), "Tonecraft");
         EXPECT_NE (dynamic_cast<ProfilerComponent*> (windows[0]->getContentComponent()), nullptr);
         EXPECT_EQ (windows[0]->getWidth(), ProfilerComponent::windowWidth);
         EXPECT_EQ (windows[0]->getHeight(), ProfilerComponent::windowHeight);
         EXPECT_NE (f.view(), nullptr) << "the page stays";
         // The list of extra windows belongs to Utils and not to the fixture, so this row empties
         // it; otherwise the next row that expects exactly one window would count this one too.
         Utils::DeleteAllWindows();
     }},
    {"ViewSummaryOpensTheSummaryDialog", MenuItems::groupPresetMenu, G::viewSummary, nothing,
     [] (MenuFixture&)
     {
         // The dialog is left open here; the fixture's destructor closes it.
         auto* dialog = MenuFixture::findDialog ("Group Preset Summary");
         ASSERT_NE (dialog, nullptr);
         auto* panel = dynamic_cast<GroupPresetInfoComponent*> (dialog->getContentComponent());
         ASSERT_NE (panel, nullptr);
         EXPECT_TRUE (panel->getSummaryEditor().getText().contains ("Group Name: "));
     }},
    {"PresetOneTakesTheCurrentLevel", MenuItems::groupPresetMenu, G::setPreset1,
     [] (MenuFixture& f) { f.controller->setVolume (-33.5f, true); },
     [] (MenuFixture& f)
     {
         // The level is checked in two places: as stored by the controller and as shown on the
         // view's button, which has to follow without a new page.
         EXPECT_FLOAT_EQ (f.controller->getPresetLevel (1), -33.5f);
         EXPECT_EQ (f.view()->getPresetLevel1Button().getButtonText(), "-33.5 dB");
     }},
    {"PresetTwoTakesTheCurrentLevel", MenuItems::groupPresetMenu, G::setPreset2,
     [] (MenuFixture& f) { f.controller->setVolume (-21.0f, true); },
     [] (MenuFixture& f) { EXPECT_FLOAT_EQ (f.controller->getPresetLevel (2), -21.0f); }},
    {"StoreToLoudspeakersOpensTheStorePageInItsWindow", MenuItems::groupPresetMenu, G::storeToLoudspeakers, nothing,
     [] (MenuFixture& f)
     {
         const auto windows = Utils::GetOpenWindows();
         ASSERT_EQ (windows.size(), 1);
         EXPECT_EQ (windows[0]->getName(), "Store Group Settings to the Monitors");
         auto* page = dynamic_cast<StoreSettingsComponent*> (windows[0]->getContentComponent());
         ASSERT_NE (page, nullptr);
         EXPECT_EQ (windows[0]->getWidth(), StoreSettingsComponent::width);
         EXPECT_TRUE (f.prompts.questions.empty()) << "nothing asked or sent on opening";
         // The page reads from the monitors on its own. Waiting for up to five seconds lets that
         // reading end before the window with the page is deleted.
         page->getStoredSwitchReader().waitUntilIdle (5000);
         Utils::DeleteAllWindows();
     }},

    //==========================================================================
    // Setup
    {"AutomaticWakeUpIsInverted", MenuItems::setupMenu, S::automaticWakeUp, nothing,
     [] (MenuFixture& f) { EXPECT_FALSE (f.controller->makeSnapshot().controls.automaticPowerUp); }},
    {"AutomaticShutDownIsInverted", MenuItems::setupMenu, S::automaticShutDown, nothing,
     [] (MenuFixture& f) { EXPECT_TRUE (f.controller->makeSnapshot().controls.automaticShutDown); }},
    {"ShutDownAllPutsTheSystemInStandby", MenuItems::setupMenu, S::shutDownAll, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_TRUE (f.controller->getSystemStandby());
         EXPECT_EQ (f.broadcasts (0x3A).size(), 4u);
     }},
    {"WakeUpAllWakesTheSystem", MenuItems::setupMenu, S::wakeUpAll,
     [] (MenuFixture& f)
     {
         f.controller->setSystemStandby (true);
         runQueuedControllerCommands (*f.controller); // in standby before the menu is used
     },
     [] (MenuFixture& f)
     {
         EXPECT_FALSE (f.controller->getSystemStandby());
         // Putting the system in standby beforehand goes through the same broadcasts, so earlier
         // frames are in the list. Just the last one is compared, as it is the one the wake-up
         // sent.
         const auto frames = f.broadcasts (0x3A);
         ASSERT_FALSE (frames.empty());
         EXPECT_EQ (frames.back(), (std::vector<uint8_t>{0xFF, 0x3A, 0x03, 0x01}));
     }},
    {"EnableUsbControllerStartsTheKnob", MenuItems::setupMenu, S::knob, nothing,
     [] (MenuFixture& f) { EXPECT_TRUE (f.controller->makeSnapshot().controls.knobEnabled); }},
    {"LevelLimitAtTheCurrentLevelIsKeptWithinItsRange", MenuItems::setupMenu, S::setLevelLimit,
     [] (MenuFixture& f) { f.saveAs ("Studio.tyr"); f.controller->setVolume (-80.0f, true); },
     [] (MenuFixture& f)
     {
         // The current level is -80 dB, below the lowest limit, so the limit becomes -60 dB. The
         // box, the label in the view and the saved file all have to show the bounded value and
         // not the -80.
         EXPECT_EQ (f.lastReportTitle(), "Info");
         EXPECT_EQ (f.lastReport(), "Max level restriction is set to " + juce::String (-60.0f) + " dB.");
         EXPECT_TRUE (f.view()->getMaxLevelLabel().isVisible());
         EXPECT_TRUE (f.setupFile ("Studio.tyr").loadFileAsString().contains ("Volume_Max_Limit: -60")) << "saved";
     }},
    {"LevelLimitRemoved", MenuItems::setupMenu, S::removeLevelLimit,
     [] (MenuFixture& f)
     {
         // Sets a limit first and drains the queue, so there is one to remove. Once removed, the
         // snapshot holds 0 and the label is hidden.
         f.controller->setLevelLimit (-20.0f);
         runQueuedControllerCommands (*f.controller);
     },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.lastReport(), "Max level restriction is removed.");
         EXPECT_FALSE (f.view()->getMaxLevelLabel().isVisible());
         EXPECT_FLOAT_EQ (f.controller->makeSnapshot().levelLimit, 0.0f);
     }},
    {"EditLayoutShowsTheWizardOnTheOpenLayout", MenuItems::setupMenu, S::editLayout, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.pageId(), PageIds::openLayout);
         EXPECT_EQ (f.groups(), 1) << "the setup stays";
     }},
    {"LedsOff", MenuItems::setupMenu, S::ledOff, nothing,
     [] (MenuFixture& f) { EXPECT_EQ (f.controller->makeSnapshot().controls.ledOff, 1); }},
    {"LedsOn", MenuItems::setupMenu, S::ledOn,
     [] (MenuFixture& f) { f.controller->setLedState (1); },
     [] (MenuFixture& f) { EXPECT_EQ (f.controller->makeSnapshot().controls.ledOff, 0); }},

    //==========================================================================
    // Settings
    {"MidiSettingsOpenTheirDialog", MenuItems::settingsMenu, T::midi, nothing,
     [] (MenuFixture&)
     {
         auto* dialog = MenuFixture::findDialog ("ORV MIDI Settings");
         ASSERT_NE (dialog, nullptr);
         // The label's name shows that the dialog holds the page made by makeMidiSettings.
         EXPECT_EQ (dialog->getContentComponent()->getName(), "midi page");
     }},
    {"PanelVisibleForThreeSeconds", MenuItems::settingsMenu, T::firstPanelDelay + 2, nothing,
     [] (MenuFixture& f) { EXPECT_EQ (f.settings->getIntValue ("toastPanelDelay_s"), 3); }},
    {"PanelNeverVisible", MenuItems::settingsMenu, T::firstPanelDelay,
     [] (MenuFixture& f) { f.settings->setValue ("toastPanelDelay_s", 5); },
     [] (MenuFixture& f) { EXPECT_EQ (f.settings->getIntValue ("toastPanelDelay_s"), -1); }},
    {"PanelPositionChangesOnlyThePosition", MenuItems::settingsMenu, T::firstPanelPosition + 7, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.settings->getIntValue ("toastPanelLocation"), 7);
         EXPECT_FALSE (f.settings->containsKey ("toastPanelDelay_s"));
         // Takes a copy of all settings, removes the one key that may change and compares the rest
         // with the copy made just before the choice. Position 7 comes from firstPanelPosition +
         // 7; a delay written along with it would make the lists differ.
         auto after = f.settings->getAllProperties();
         after.remove ("toastPanelLocation");
         EXPECT_EQ (after, f.settingsBeforeChoice) << "nothing else is written";
     }},
    {"ShortcutsOnStoredAndApplied", MenuItems::settingsMenu, T::shortcutsOn, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_TRUE (f.settings->getBoolValue ("keyboardshortcutsenabled"));
         // Switching on and switching off ask for the same command, so the stored setting has to
         // tell the two apart.
         EXPECT_EQ (f.commands, std::vector<int> ({22}));
     }},
    {"ShortcutsOffStoredAsEmptyAndApplied", MenuItems::settingsMenu, T::shortcutsOff,
     [] (MenuFixture& f) { f.settings->setValue ("keyboardshortcutsenabled", true); },
     [] (MenuFixture& f)
     {
         // Two defaults are used to tell the cases apart. "absent" would come back if the key did
         // not exist, and true would come back if the empty text counted as not stored. The key
         // has to exist, be empty and read as false.
         EXPECT_EQ (f.settings->getValue ("keyboardshortcutsenabled", "absent"), "");
         EXPECT_FALSE (f.settings->getBoolValue ("keyboardshortcutsenabled", true));
         EXPECT_EQ (f.commands, std::vector<int> ({22}));
     }},
    {"LightTheme", MenuItems::settingsMenu, T::lightTheme, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.settings->getValue ("theme"), "light");
         // The objects are compared by address. JUCE's default is checked as well as the window's
         // own, because components outside the main window take their look from the default.
         EXPECT_EQ (&f.main->getLookAndFeel(), &f.main->getLightLookAndFeel());
         EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &f.main->getLightLookAndFeel());
     }},
    {"DarkTheme", MenuItems::settingsMenu, T::darkTheme,
     [] (MenuFixture& f) { f.settings->setValue ("theme", "light"); },
     [] (MenuFixture& f)
     {
         // The setting was "light" when the window was built, so the dark look has to come from
         // the menu item and not from the start.
         EXPECT_EQ (f.settings->getValue ("theme"), "dark");
         EXPECT_EQ (&f.main->getLookAndFeel(), &f.main->getDarkLookAndFeel());
         EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &f.main->getDarkLookAndFeel());
     }},
    {"TooltipsOff", MenuItems::settingsMenu, T::tooltipsOff, nothing,
     [] (MenuFixture& f) { EXPECT_FALSE (f.settings->getBoolValue ("EnableTooltips", true)); }},
    {"TooltipsOn", MenuItems::settingsMenu, T::tooltipsOn,
     [] (MenuFixture& f) { f.settings->setValue ("EnableTooltips", false); },
     [] (MenuFixture& f) { EXPECT_TRUE (f.settings->getBoolValue ("EnableTooltips", false)); }},

    //==========================================================================
    // User
    {"LoginShowsTheLoginPage", MenuItems::userMenu, MenuItems::User::login, nothing,
     [] (MenuFixture& f) { EXPECT_EQ (f.pageId(), PageIds::cloudLogin); }},

    //==========================================================================
    // Help
    {"ManualMissingIsReportedWithItsPath", MenuItems::helpMenu, H::manual, nothing,
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.lastReportTitle(), "Error");
         EXPECT_EQ (f.lastReport(), f.root.getChildFile ("bin/ORV4Manual.pdf").getFullPathName() + " cannot be found!");
         EXPECT_TRUE (f.documents.isEmpty());
     }},
    {"ManualIsOpened", MenuItems::helpMenu, H::manual,
     [] (MenuFixture& f) { f.root.getChildFile ("bin/ORV4Manual.pdf").create(); },
     [] (MenuFixture& f)
     {
         // The recorder is given a URL-like text, "file:" followed by the full path, exactly once.
         EXPECT_EQ (f.documents, juce::StringArray ("file:" + f.root.getChildFile ("bin/ORV4Manual.pdf").getFullPathName()));
         EXPECT_TRUE (f.prompts.reports.empty());
     }},
    {"ExportPacksTheSetupOntoTheDesktop", MenuItems::helpMenu, H::exportSetup,
     [] (MenuFixture& f) { f.saveAs ("Studio.tyr"); f.platform.getDesktopFolder().createDirectory(); },
     [] (MenuFixture& f)
     {
         EXPECT_EQ (f.lastReportTitle(), "Export Setup to Desktop");
         EXPECT_EQ (f.lastReport(), "Setup has been exported to the desktop.");
         // The archive takes its name from the setup's file: "Studio.tyr" gives "Studio.zip". The
         // desktop is a folder of the simulated platform, created in prepare.
         EXPECT_TRUE (f.platform.getDesktopFolder().getChildFile ("Studio.zip").existsAsFile());
     }},
    {"ExportWithoutASetupFileFails", MenuItems::helpMenu, H::exportSetup, nothing,
     [] (MenuFixture& f)
     {
         // The setup was never saved, so there is no file to pack, and the user gets a warning in
         // place of the success box.
         EXPECT_EQ (f.lastReport(), "Failed to export the setup to the desktop.");
         EXPECT_EQ (f.prompts.icons.back(), PromptService::Icon::warning);
     }},
    {"AboutOpensItsDialog", MenuItems::helpMenu, H::about, nothing,
     [] (MenuFixture&)
     {
         auto* dialog = MenuFixture::findDialog ("About ORV");
         ASSERT_NE (dialog, nullptr);
         EXPECT_EQ (dialog->getContentComponent()->getName(), "about page");
     }},
};
// clang-format on
} // namespace

// Runs one row: prepare, build the window, choose, check. Preparation comes before the window
// because the window reads settings and files while it is built.
TEST_P (MenuActionTest, ChosenOnTheMainView)
{
    const auto& c = GetParam();
    c.prepare (*this);
    makeMain();
    // Some items do nothing on other pages, so a row that started elsewhere could pass for the
    // wrong reason.
    ASSERT_TRUE (main->isMainViewShowing());
    // Drops what the start may have reported, so lastReport is about the chosen item. Answers
    // queued by prepare are kept.
    prompts.reports.clear();
    prompts.icons.clear();
    // Taken after the window is built and just before the choice, so a setting written during the
    // start does not count as written by the item.
    settingsBeforeChoice = settings->getAllProperties();
    choose (c.menu, c.number);
    c.check (*this);
}

// The build makes the manual beside the program (the test program lies beside it), where Help > ORV
// Manual looks for it and opens it.
TEST_F (MenuFixture, TheBuiltManualIsFoundAndOpened)
{
#if !ORV_MANUAL_BUILT
    // GTEST_SKIP returns from the test, so nothing below runs in a build without the manual.
    GTEST_SKIP() << "built without the manual's tools (CI has them)";
#endif
    const auto manual =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (MainMenuBar::manualFileName);
    ASSERT_TRUE (manual.existsAsFile()) << manual.getFullPathName();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (manual.loadFileAsData (bytes));
    // A PDF file begins with these characters; together with the least size below this catches an
    // empty or truncated result.
    EXPECT_TRUE (bytes.toString().startsWith ("%PDF-"));
    EXPECT_GT (bytes.getSize(), 200000u) << "the text and the screenshots";

    // Set before makeMain, so the path beside the executable is used in place of the one under the
    // test's root.
    manualBesideTheProgram = true;
    makeMain();
    prompts.reports.clear();
    choose (MenuItems::helpMenu, MenuItems::Help::manual);
    EXPECT_EQ (documents, juce::StringArray ("file:" + manual.getFullPathName()));
    EXPECT_TRUE (prompts.reports.empty()) << "not \"cannot be found!\"";
}

// When the desktop cannot show the manual (no opener on the machine, or no program for PDF files),
// the user is told why and where the manual is, the log says it too, and no opener stays behind.
TEST_F (MenuFixture, AManualThatCannotBeOpenedIsToldWithWhereItIs)
{
    // The manual exists in this test, so the menu gets past its check for the file and the failure
    // has to come from the opener.
    const auto manual = root.getChildFile ("bin/ORV4Manual.pdf");
    ASSERT_TRUE (manual.create());
    const auto bin = root.getChildFile ("opener");
    ASSERT_TRUE (bin.createDirectory());
    // PATH belongs to the whole process, so the old value is kept and put back at the end of each
    // round.
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", "");

    const struct
    {
        const char* what;
        const char* opener; // the script of xdg-open, nullptr: none
        const char* reason;
    } cases[] = {{"no opener", nullptr, "the desktop's opener (xdg-open) could not be started"},
                 {"no program for the file", "#!/bin/sh\nexit 3\n", "no program to open it was found"}};

    // Without a script, PATH holds just the empty folder, so an xdg-open installed on the machine
    // is not found. With a script, that folder comes first and the old PATH follows, so the script
    // is taken before an installed opener. It ends with code 3, which is to be told as no program
    // for the file.
    for (const auto& c : cases)
    {
        // Each round starts with an empty folder, so the script of an earlier round cannot answer
        // for this one.
        bin.getChildFile ("xdg-open").deleteFile();

        if (c.opener != nullptr)
        {
            // The line ending is given because JUCE's default is a carriage return and a line
            // feed; with that, the shell named in the script's first line would not be found on
            // Unix.
            bin.getChildFile ("xdg-open").replaceWithText (c.opener, false, false, "\n");
            bin.getChildFile ("xdg-open").setExecutePermission (true);
        }

        ::setenv ("PATH", (bin.getFullPathName() + (c.opener != nullptr ? ":" + oldPath : juce::String())).toRawUTF8(),
                  1);
        LogCapture log;
        // Set before makeMain, so the recording callback is left out and the menus start the real
        // opener.
        realOpener = true;
        makeMain();
        prompts.reports.clear();
        choose (MenuItems::helpMenu, MenuItems::Help::manual);
        // An EXPECT and not an ASSERT: a timeout must not leave the test before the next line puts
        // PATH back. The wait is needed because the opener's failure is known some time after the
        // menu item returns.
        EXPECT_TRUE (turnMessageLoopUntil ([this] { return !prompts.reports.empty(); })) << c.what;
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);

        const auto said =
            juce::String ("ORV4Manual.pdf could not be opened: ") + c.reason + "; it is at " + manual.getFullPathName();
        EXPECT_EQ (lastReportTitle(), "Error") << c.what;
        EXPECT_EQ (lastReport(), said) << c.what;
        // One line with the reason and one with the path: a count of two would mean that the
        // failure was logged twice.
        EXPECT_EQ (log.count ("ORV4Manual.pdf could not be opened: " + juce::String (c.reason)), 1) << c.what;
        EXPECT_EQ (log.count (manual.getFullPathName()), 1) << c.what;
        EXPECT_TRUE (documents.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (EveryItem, MenuActionTest, ::testing::ValuesIn (actionCases),
                          [] (const ::testing::TestParamInfo<ActionCase>& paramInfo) { return paramInfo.param.name; });

//==============================================================================
class MainMenuBarTest : public MenuFixture
{
};

// A read setup is put in place on the controller thread: the main view is built after that, on
// the setup it shows, never on the one it replaces.
TEST_F (MainMenuBarTest, TheViewOfAReadSetupIsBuiltOnceItIsInPlace)
{
    addGroup();
    saveAs ("Studio.tyr");
    controller->newSetup();
    runQueuedControllerCommands (*controller);

    // The state right after the chosen file was handed on (Open goes on once the extra windows
    // have settled, on the controller's queue): the old view is closed before the new one.
    struct Watching final : PromptService
    {
        // Passes each request on to the scripted prompts, so the answers are queued as usual, and
        // adds one check at the moment a file is chosen.
        Watching (MainMenuBarTest& t) : test (t) {}
        void inform (Icon i, const juce::String& a, const juce::String& b) override { test.prompts.inform (i, a, b); }
        void ask (const juce::String& a, const juce::String& b, const juce::String& c, const juce::String& d,
                  Answer answered) override
        {
            test.prompts.ask (a, b, c, d, std::move (answered));
        }
        void chooseFile (const juce::String& a, const juce::File& b, const juce::String& c, bool d,
                         Chosen chosen) override
        {
            test.prompts.chooseFile (a, b, c, d, std::move (chosen));
            // Looked at after the request has been passed on. Two groups are in the file and one
            // in the open setup, so a view built too early would show the wrong setup.
            EXPECT_EQ (test.view(), nullptr) << "the old view is closed, the new one waits for the setup";
            ++chooserOpened;
        }
        MainMenuBarTest& test;
        int chooserOpened = 0;
    } watching (*this);

    // The menus ask through the watcher, so it has to be set before the window is built.
    menuPrompts = &watching;
    makeMain();
    prompts.chooseFileAnswer (setupFile ("Studio.tyr"));

    main->menuItemSelected (F::open, MenuItems::fileMenu);
    runQueuedControllerCommands (*controller);
    pump();
    finishReads();
    // Proves that the check inside chooseFile ran. Without it the test would pass even if no
    // chooser had opened.
    ASSERT_EQ (watching.chooserOpened, 1);
    ASSERT_NE (view(), nullptr);
    EXPECT_EQ (groups(), 2);
    // Reads the count from the view's own snapshots and not from the controller, which shows that
    // the page was built on the setup just read.
    EXPECT_EQ (view()->getSnapshots().snapshot().groups.size(), 2u);
    // The window holds a reference to the watcher, a local object that ends with this test,
    // earlier than the fixture's destructor would destroy the window.
    main.reset();
}

// File > Open, Open Recent and the older-version import read the chosen file on a worker: a file
// in a folder that answers slowly never holds the window. What follows the read (the box, the page)
// comes on the message thread.
TEST_F (MainMenuBarTest, TheChosenFileIsReadOffTheMessageThread)
{
    addGroup();
    saveAs ("Studio.tyr");
    saveAs ("Other.tyr");
    const auto old = root.getChildFile ("ORVv3/Old.tyr");
    old.getParentDirectory().createDirectory();
    // The third write puts this file at the front of the recent list, which the first round of the
    // loop depends on.
    ASSERT_TRUE (controller->WriteSetup (old.getFullPathName(), false));
    setupFile ("Broken.tyr").replaceWithText ("not a setup");
    makeMain();

    struct Case
    {
        const char* name;
        int number;
        juce::File chosen; // nothing: the recent list's second entry
        // The file whose "Opening" line has to be in the log. For the recent entry it differs from
        // the chosen one, which is empty there.
        juce::File read;
        bool reads = true; // false: the file does not read (its END line comes from the worker)
    };

    // Open Recent comes first because the later rounds change the recent list; from then on its
    // second entry would be another file.
    const Case cases[] = {
        {"open recent", F::firstRecent + 1, {}, setupFile ("Other.tyr")}, // Old, Other, Studio
        {"open", F::open, setupFile ("Studio.tyr"), setupFile ("Studio.tyr")},
        {"import", F::importOldSetup, old, old},
        {"open a damaged file", F::open, setupFile ("Broken.tyr"), setupFile ("Broken.tyr"), false},
    };

    for (const auto& c : cases)
    {
        // An answer is queued just for rounds that open a chooser. An unused one would remain and
        // be taken by a later round.
        if (c.chosen != juce::File())
            prompts.chooseFileAnswer (c.chosen);

        prompts.reports.clear();
        // A new capture for each round, so a line logged by an earlier round cannot satisfy this
        // one.
        LogCapture log;
        choose (MenuItems::fileMenu, c.number);
        // The expected value is an optional holding false: the line was logged, and on another
        // thread than the message thread.
        EXPECT_EQ (log.onMessageThread ("\tOpening " + c.read.getFullPathName()), std::optional<bool> (false))
            << c.name << ": read on the message thread";
        // The flag serves as the expected thread. A setup that reads is finished on the message
        // thread, where it is put in place; a damaged one ends on the worker. It also decides
        // whether a report is expected.
        EXPECT_EQ (log.onMessageThread ("ReadSetup END"), std::optional<bool> (c.reads)) << c.name;
        EXPECT_EQ (prompts.reports.empty(), c.reads) << c.name;
        // The main view has to come back in each round, after a failed read too.
        EXPECT_NE (view(), nullptr) << c.name;
    }
}

// The start reads the last used setup on a worker (it may lie on a share that answers slowly or
// not at all): the window is up at once without a page and builds the main view once the read has
// come back.
TEST_F (MainMenuBarTest, TheStartReadsTheLastUsedSetupOffTheMessageThread)
{
    addGroup();
    saveAs ("Studio.tyr");

    // Every thread of the pages' runner held: the share does not answer yet.
    juce::WaitableEvent shareAnswers (true);
    // Takes up each thread of the runner, so the start's read has to wait in line. The event is
    // made with manual reset, so one signal frees all the waiting jobs; the limit of 20 seconds
    // keeps a failed test from hanging.
    for (int i = 0; i < JobRunner::pageThreads; ++i)
        JobRunner::pages().run ("A share that does not answer yet",
                                [&shareAnswers] (RunnerJob&) { shareAnswers.wait (20000); });

    // Created before the restart, so a read made on the message thread during the start would be
    // caught.
    LogCapture log;
    startAgain();
    // Keeps makeMain from showing the main view itself, which would hide whether the window
    // waited.
    firstPageAsBuilt = true;
    makeMain();
    EXPECT_EQ (main->getCurrentPage(), nullptr) << "a page was built before the setup was read";
    EXPECT_FALSE (controller->hasStartupSetupRead());

    shareAnswers.signal();
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->hasStartupSetupRead(); }));
    // Also waits for the held jobs, which refer to the event above; they have to be done before
    // the test ends and the event is destroyed.
    finishReads();
    EXPECT_EQ (log.onMessageThread ("\tOpening " + setupFile ("Studio.tyr").getFullPathName()),
               std::optional<bool> (false))
        << "the last used setup was read on the message thread";
    EXPECT_TRUE (controller->isSetupLoaded());
    EXPECT_EQ (groups(), 2);
    EXPECT_NE (view(), nullptr);
    EXPECT_TRUE (prompts.reports.empty());
}

// A quit while the start's read runs: the read's answer opens nothing, shows nothing and builds
// no page, and the setup's file is left to the shutdown as it is.
TEST_F (MainMenuBarTest, AQuitDuringTheStartsReadOpensNothingAndBuildsNoPage)
{
    addGroup();
    saveAs ("Studio.tyr");
    // Kept to compare the whole file at the end: the abandoned start must neither rewrite nor
    // empty it.
    const auto saved = setupFile ("Studio.tyr").loadFileAsString();
    startAgain();
    // Comes right after the restart, with no turn of the message loop in between, so an answer
    // from the read has not been delivered when the jobs are stopped.
    JobRegistry::process().stopAll(); // what a quit does
    firstPageAsBuilt = true;
    makeMain();
    // Gives a late answer every chance to arrive; the checks below show that it changed nothing.
    finishReads();

    EXPECT_FALSE (controller->hasStartupSetupRead());
    EXPECT_FALSE (controller->isSetupLoaded());
    EXPECT_EQ (controller->getSetupPath(), "");
    EXPECT_EQ (main->getCurrentPage(), nullptr);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_EQ (setupFile ("Studio.tyr").loadFileAsString(), saved);
}

// A setup the user opens while the start's read is still under way and that is put in place first
// stays open; the start's read opens nothing, and the start goes on all the same: a page, and a
// new setup when the user's file did not read.
TEST_F (MainMenuBarTest, ASetupOpenedDuringTheStartsReadStaysAndTheStartGoesOn)
{
    addGroup();
    saveAs ("Studio.tyr");
    saveAs ("Other.tyr");
    setupFile ("Broken.tyr").replaceWithText ("not a setup");

    // Two rounds: one where the user's file reads and one where it does not. In both, the start's
    // own read is held until the user's has been answered.
    for (const bool opens : {true, false})
    {
        SCOPED_TRACE (opens ? "the user's file opens" : "the user's file does not read");
        juce::WaitableEvent shareAnswers (true);
        for (int i = 0; i < JobRunner::pageThreads; ++i)
            JobRunner::pages().run ("A share that does not answer yet",
                                    [&shareAnswers] (RunnerJob&) { shareAnswers.wait (20000); });

        // Earlier saves, and the first round, leave another file as the last used one. Setting it
        // here makes each start try to read "Studio.tyr".
        settings->setValue (RecentFiles::lastUsedSetupKey, setupFile ("Studio.tyr").getFullPathName());
        startAgain();
        firstPageAsBuilt = true;
        makeMain();

        // The user's file lies in a folder that answers at once.
        JobRunner fast ("The user's read", 1);
        // A runner of its own with one thread is not blocked by the jobs above, so the user's read
        // can overtake the start's.
        std::optional<bool> opened;
        controller->getDocument().getSetupFiles().readSetupOn (fast, setupFile (opens ? "Other.tyr" : "Broken.tyr"),
                                                               false, [&opened] (bool read) { opened = read; });
        ASSERT_TRUE (turnMessageLoopUntil ([&opened] { return opened.has_value(); }));
        // The user's read is done while the start's is still held, which proves the order this
        // test is about.
        EXPECT_FALSE (controller->hasStartupSetupRead());

        shareAnswers.signal();
        finishReads();
        // Letting the runner fall idle may not be enough, since the start goes on by messages of
        // its own; this waits for the state itself.
        ASSERT_TRUE (turnMessageLoopUntil ([this] { return controller->hasStartupSetupRead(); }))
            << "the start never went on";
        finishReads();

        // Holds in both rounds: the user's attempt takes the start's place even when the file did
        // not read. The path is then empty and no setup counts as loaded, but a new one with at
        // least one group is there.
        EXPECT_TRUE (controller->wasStartupSetupReplaced());
        EXPECT_EQ (controller->getSetupPath(), opens ? setupFile ("Other.tyr").getFullPathName() : juce::String());
        EXPECT_EQ (controller->isSetupLoaded(), opens);
        EXPECT_GE (groups(), 1) << "the start went on without a group";
        EXPECT_NE (main->getCurrentPage(), nullptr);
    }
}

// Back to the main page (a page's close button) reads the last used setup again, or imports the
// template when none reads: both on a worker, the page built once the read has come back.
TEST_F (MainMenuBarTest, BackToTheMainPageReadsOffTheMessageThread)
{
    addGroup();
    saveAs ("Studio.tyr");
    // Any readable setup will do as the template, so the one just saved is copied to where the
    // controller looks for it.
    ASSERT_TRUE (setupFile ("Studio.tyr").copyFileTo (templateFile()));
    // The template is not opened where it lies: the expected read is of its imported copy in the
    // setup-files folder.
    const auto imported = setupFile (TemplateSetup::importedFileName);
    makeMain();

    struct Case
    {
        const char* name;
        juce::String lastUsed; // "" : none stored, the template is imported
        juce::File read;
    };

    const Case cases[] = {
        {"the last used setup", setupFile ("Studio.tyr").getFullPathName(), setupFile ("Studio.tyr")},
        {"the template", {}, imported},
    };

    for (const auto& c : cases)
    {
        // An empty value means that no last used setup is known and leads to the template. It is
        // set in each round because opening a setup stores a new value.
        settings->setValue (RecentFiles::lastUsedSetupKey, c.lastUsed);
        // Starts from another page, so going back to the main one is a real change.
        main->showPage (PageIds::editGroup);
        LogCapture log;
        main->showMainPage();
        // Checked before the message loop turns: the old page is gone at once and the new one
        // waits for the read.
        EXPECT_EQ (main->getCurrentPage(), nullptr) << c.name << ": a page before the read came back";
        finishReads();
        EXPECT_EQ (log.onMessageThread ("\tOpening " + c.read.getFullPathName()), std::optional<bool> (false))
            << c.name << ": read on the message thread";
        EXPECT_EQ (controller->getSetupPath(), c.read.getFullPathName()) << c.name;
        EXPECT_NE (view(), nullptr) << c.name;
    }
}

// The cloud's downloaded copy is read as every setup the user names: on a worker, put in place on
// the message thread.
TEST_F (MainMenuBarTest, TheCloudsDownloadedCopyIsReadOffTheMessageThread)
{
    addGroup();
    saveAs ("Studio.tyr");
    // Makes another file the open setup, so the path checked at the end can be "Studio.tyr" just
    // because the copy was read.
    saveAs ("Other.tyr");
    makeMain();
    std::optional<bool> answer;
    LogCapture log;
    // Called on the setup source directly, without a menu, because the cloud pages are empty
    // components in this fixture.
    setupSource->readSetupFile (setupFile ("Studio.tyr"), [&answer] (bool read) { answer = read; });
    EXPECT_FALSE (answer.has_value()) << "answered before the message loop turned";
    finishReads();
    ASSERT_TRUE (turnMessageLoopUntil ([&answer] { return answer.has_value(); }));
    EXPECT_TRUE (*answer);
    EXPECT_EQ (log.onMessageThread ("\tOpening " + setupFile ("Studio.tyr").getFullPathName()),
               std::optional<bool> (false));
    EXPECT_EQ (controller->getSetupPath(), setupFile ("Studio.tyr").getFullPathName());
}

TEST_F (MainMenuBarTest, ItemsForTheMainViewDoNothingOnAnotherPage)
{
    makeMain();
    main->showPage (std::make_unique<juce::Component>());
    // If Save As did run on this page, it would take this answer and write "New.tyr", which the
    // checks below would find.
    prompts.chooseFileAnswer (setupFile ("New.tyr"));

    for (const auto& [menu, number] : std::vector<std::pair<int, int>>{{MenuItems::fileMenu, F::saveAs},
                                                                       {MenuItems::fileMenu, F::newSetup},
                                                                       {MenuItems::groupPresetMenu, G::add},
                                                                       {MenuItems::helpMenu, H::exportSetup}})
        choose (menu, number);

    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_EQ (groups(), 1);
    EXPECT_FALSE (setupFile ("New.tyr").exists());

    // Shows that the selections above were refused because of the page, and not because the window
    // had stopped reacting.
    choose (MenuItems::setupMenu, S::ledOff); // the Setup menu works on every page
    EXPECT_EQ (controller->makeSnapshot().controls.ledOff, 1);
}

TEST_F (MainMenuBarTest, NumbersNotInTheMenuDoNothing)
{
    makeMain();

    // Takes gaps in the numbering, entries that are not usable at present and a menu that does not
    // exist. The bar has six menus, indexed from 0 to 5, so 6 lies just past the end.
    for (const auto& [menu, number] :
         std::vector<std::pair<int, int>>{{MenuItems::fileMenu, 9},
                                          {MenuItems::fileMenu, F::firstRecent}, // the recent list is empty
                                          {MenuItems::userMenu, 3},              // not logged in: disabled
                                          {MenuItems::groupPresetMenu, 8},
                                          {MenuItems::setupMenu, 10},
                                          {MenuItems::helpMenu, 2},
                                          {6, 1}})
        choose (menu, number);

    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_TRUE (prompts.reports.empty());
}

TEST_F (MainMenuBarTest, MenusFollowTheStateWhenTheyOpen)
{
    makeMain();
    // Builds the menu anew on each call, as opening it does, and searches the submenus too. The
    // result joins text, tick and state, for example "Save (disabled)", so one comparison covers
    // all three.
    const auto itemText = [this] (int menu, int number)
    {
        const auto popup = main->getMenuForIndex (menu, {});

        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            if (it.getItem().itemID == number)
                return it.getItem().text + (it.getItem().isTicked ? " [x]" : "") +
                       (it.getItem().isEnabled ? "" : " (disabled)");
        return juce::String ("absent");
    };

    // Nothing has been saved yet, so the recent list has no entry. The save that follows has to
    // show up without rebuilding the window.
    EXPECT_EQ (itemText (MenuItems::fileMenu, F::firstRecent), "absent");
    saveAs ("Studio.tyr");
    EXPECT_EQ (itemText (MenuItems::fileMenu, F::firstRecent), setupFile ("Studio.tyr").getFullPathName());

    EXPECT_EQ (itemText (MenuItems::setupMenu, S::knob), "Enable USB Controller");
    controller->setKnobEnabled (true);
    EXPECT_EQ (itemText (MenuItems::setupMenu, S::knob), "Enable USB Controller [x]");

    EXPECT_EQ (itemText (MenuItems::groupPresetMenu, G::setPreset1), "Set Current Level to Preset1");
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    // Read first so that the signal can be handed back unchanged; the call after it gives the
    // group a reference level, and the preset item is then disabled.
    controller->getReferenceLevel (signal, target, calibrated);
    controller->setReferenceLevel (signal, 85, -30.0f);
    EXPECT_EQ (itemText (MenuItems::groupPresetMenu, G::setPreset1), "Set Current Level to Preset1 (disabled)");

    // On another page Save is disabled while Open stays available, which matches what choosing
    // such items does.
    main->showPage (std::make_unique<juce::Component>());
    EXPECT_EQ (itemText (MenuItems::fileMenu, F::save), "Save (disabled)");
    EXPECT_EQ (itemText (MenuItems::fileMenu, F::open), "Open...");
}

// The menus tick, toggle and count what the latest snapshot holds, not the setup: here a snapshot
// that says otherwise than the setup does.
TEST_F (MainMenuBarTest, TheMenusReadTheSnapshotNotTheSetup)
{
    // A copy of the real state, changed below. The ASSERTs check that the controller's values are
    // the opposite, so a menu that read the controller would give different results.
    auto held = controller->makeSnapshot();
    ASSERT_EQ (held.groups.size(), 1u);
    ASSERT_TRUE (held.controls.automaticPowerUp);
    ASSERT_FALSE (held.controls.knobEnabled);
    // In order: wake-up off, shut-down on, knob on and LEDs off. The checks of the ticks below
    // follow the same order.
    held.controls = {false, true, true, 1};
    held.groups[0].loudnessCalibrated = -30.0f;
    // Fills the list up to the limit with copies of the first group, while the setup itself keeps
    // one.
    held.groups.resize (MenuItems::GroupPreset::maxGroups, held.groups[0]);
    // The source returns the held copy each time, so what the menus see does not follow the
    // controller. It has to be set before makeMain, which would otherwise make a publisher of its
    // own.
    snapshots = std::make_unique<SnapshotPublisher> (SnapshotPublisher::Source ([held] { return held; }, {}));
    makeMain();

    // Like the helper in the test before, but it gives just the tick and the state, since the
    // texts do not matter here.
    const auto item = [this] (int menu, int number)
    {
        const auto popup = main->getMenuForIndex (menu, {});

        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            if (it.getItem().itemID == number)
                return juce::String (it.getItem().isTicked ? "ticked" : "-") +
                       (it.getItem().isEnabled ? "" : " disabled");
        return juce::String ("absent");
    };

    EXPECT_EQ (item (MenuItems::setupMenu, S::automaticWakeUp), "-");
    EXPECT_EQ (item (MenuItems::setupMenu, S::automaticShutDown), "ticked");
    EXPECT_EQ (item (MenuItems::setupMenu, S::knob), "ticked");
    EXPECT_EQ (item (MenuItems::setupMenu, S::ledOff), "ticked");
    EXPECT_EQ (item (MenuItems::groupPresetMenu, G::setPreset1), "- disabled") << "the group's reference is set";

    // The snapshot says the knob is on and the controller has it off. Inverting the snapshot's
    // value gives off; inverting the controller's would have turned it on.
    choose (MenuItems::setupMenu, S::knob);
    EXPECT_FALSE (controller->makeSnapshot().controls.knobEnabled) << "the ticked item turns the knob off";

    // Refused because the snapshot holds the greatest number of groups, although the setup has one
    // and would have room.
    choose (MenuItems::groupPresetMenu, G::add);
    EXPECT_EQ (lastReport(), "No more group presets allowed.");
    EXPECT_EQ (groups(), 1);
}

TEST_F (MainMenuBarTest, TextsAreTranslatedButNotNamesAndPaths)
{
    settings->setValue ("language", "German");
    makeMain();
    // Saved after the window was built: the recent list is read when the menu opens, so the path
    // is in it all the same. It has to appear as it is, not translated.
    saveAs ("Studio.tyr");

    EXPECT_EQ (main->getMenuBarNames(),
               juce::StringArray ({"Datei", "Gruppen-Preset", "Setup", "Einstellungen", "Benutzer", "Hilfe"}));

    const auto textsOf = [this] (int menu)
    {
        juce::StringArray texts;
        const auto popup = main->getMenuForIndex (menu, {});

        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            texts.add (it.getItem().text);

        return texts;
    };

    auto texts = textsOf (MenuItems::fileMenu);

    EXPECT_TRUE (texts.contains ("Speichern unter..."));
    EXPECT_TRUE (texts.contains (setupFile ("Studio.tyr").getFullPathName()));

    texts = textsOf (MenuItems::settingsMenu);

    // The languages are listed by their names as they are stored in the settings, so they stay the
    // same in each language.
    EXPECT_TRUE (texts.contains ("German"));
    EXPECT_TRUE (texts.contains ("MIDI-Einstellungen"));

    // The eleventh group's box is translated, its title as well as its message.
    for (int i = 1; i < 10; ++i)
        addGroup();
    // Nine groups were added to the first, so this is the attempt at an eleventh.
    choose (MenuItems::groupPresetMenu, G::add);
    EXPECT_EQ (lastReportTitle(), "Information");
    EXPECT_EQ (lastReport(), "Es sind keine weiteren Gruppen-Presets erlaubt.");
}

// The MIDI page uses the handler and the settings, which the program deletes after the window.
TEST_F (MainMenuBarTest, DialogsStillOpenCloseWithTheWindow)
{
    makeMain();
    choose (MenuItems::settingsMenu, T::midi);
    choose (MenuItems::helpMenu, H::about);
    // A SafePointer turns null when its component is deleted, so the test can see that a dialog is
    // gone and not just hidden.
    juce::Component::SafePointer<juce::DialogWindow> midi (findDialog ("ORV MIDI Settings"));
    juce::Component::SafePointer<juce::DialogWindow> about (findDialog ("About ORV"));
    ASSERT_NE (midi, nullptr);
    ASSERT_NE (about, nullptr);

    // One dialog ends before the window does, so the window also has to cope with a dialog that no
    // longer exists when it closes the rest.
    about->exitModalState (0); // closed by the user first
    pump();
    main.reset();

    EXPECT_EQ (midi, nullptr);
    EXPECT_EQ (findDialog ("ORV MIDI Settings"), nullptr);
}

// Settings > Language ticks the language the texts are shown in: English before any was chosen
// (or when the setting names none of the tables), the chosen one after.
TEST_F (MainMenuBarTest, TheLanguageInUseIsTicked)
{
    // Gathers each ticked entry in the range of language numbers and joins them with commas. Two
    // ticks would give a text such as "English,German", so comparing with one name also proves
    // that there is a single tick.
    const auto tickedLanguages = [this]
    {
        juce::StringArray ticked;
        const auto popup = main->getMenuForIndex (MenuItems::settingsMenu, {});

        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            if (it.getItem().itemID >= T::firstLanguage && it.getItem().itemID <= T::lastLanguage &&
                it.getItem().isTicked)
                ticked.add (it.getItem().text);

        return ticked.joinIntoString (",");
    };

    makeMain();
    EXPECT_EQ (tickedLanguages(), "English") << "no language chosen yet";

    // The table is called "German", and names are compared with upper and lower case, so this
    // value matches none.
    settings->setValue ("language", "german");
    makeMain();
    EXPECT_EQ (tickedLanguages(), "English") << "a setting that names no table leaves the texts English";

    choose (MenuItems::settingsMenu, T::firstLanguage + 4); // German
    EXPECT_EQ (tickedLanguages(), "German");
}

TEST_F (MainMenuBarTest, ChoosingALanguageRenamesTheBar)
{
    makeMain();
    choose (MenuItems::settingsMenu, T::firstLanguage + 3); // French
    EXPECT_EQ (settings->getValue ("language"), "French");
    EXPECT_EQ (main->getMenuBarNames()[0], "Fichier");
    // Changing the language on the main view ends on the main view again, with its texts in the
    // new language.
    EXPECT_NE (view(), nullptr) << "the main view, rebuilt";
}

// A change of language builds the page again; the layout wizard, editing the open layout or not,
// gives way to a new, empty one, while the other pages of the list are rebuilt as they are.
TEST_F (MainMenuBarTest, ALanguageChangeRebuildsThePageOrStartsANewLayout)
{
    // Each pair is the page shown before the change and the page expected after it. The wizard for
    // the open layout is the one that turns into another page.
    const std::pair<const char*, const char*> cases[] = {
        {PageIds::createLayout, PageIds::createLayout}, {PageIds::openLayout, PageIds::createLayout},
        {PageIds::calibrate, PageIds::calibrate},       {PageIds::editGroup, PageIds::editGroup},
        {PageIds::cloudLogin, PageIds::cloudLogin},
    };
    makeMain();

    for (const auto& [shown, after] : cases)
    {
        main->showPage (shown);
        ASSERT_EQ (pageId(), shown);
        // The page id alone cannot show a rebuild, since the new page often has the same one. The
        // pointer turns null when the old component is deleted. From the second round on German is
        // already in use, and choosing it again still rebuilds the page.
        const juce::Component::SafePointer<juce::Component> before (main->getCurrentPage());

        choose (MenuItems::settingsMenu, T::firstLanguage + 4); // German
        EXPECT_EQ (pageId(), after) << shown;
        EXPECT_EQ (before, nullptr) << shown << ": a new page, the old one deleted";
        EXPECT_EQ (main->getMenuBarNames()[0], "Datei");
        EXPECT_EQ (groups(), 1) << "the setup stays";
    }
}

//==============================================================================
/** The controller logged in to the cloud stand-in with a stored login. */
class LoggedInMenuTest : public MenuFixture
{
protected:
    // Replaces the base fixture's start, because the server has to run and the login has to be
    // stored before the controller starts and logs in with it.
    void SetUp() override
    {
        sim::CloudScenario scenario;
        scenario.addAccount ("L-100", "17", "Ann Example", "ann@example.org");
        server.setScenario (scenario);
        ASSERT_TRUE (server.start());
        settings->setValue ("LoginID", "L-100");
        startController (
            [this] (MainController::Services& s)
            {
                // Requests go through a client that counts those made on the message thread, and
                // to the local server's address in place of the production host.
                s.http = &watchedHttp;
                s.productionHostRoot = server.getHostRoot();
                s.cloudTimeouts = CloudTimeouts{300, 300};
            });
    }

    // The server and the HTTP clients are members of this class and would be destroyed before the
    // controller in the base class. Taking the window, publisher and controller down here, in that
    // order and before the server stops, keeps them from using what is gone.
    void TearDown() override
    {
        main.reset();
        snapshots.reset(); // it follows the controller's broadcasters
        controller.reset();
        server.stop();
    }

    sim::CloudServer server;
    CurlHttpClient realHttp;
    // Wraps the client declared above it, which has to exist first and be destroyed last; the
    // order of these two members matters.
    WatchedHttpClient watchedHttp{realHttp};
};

TEST_F (LoggedInMenuTest, TheUserMenuNamesTheUserAndLogsOut)
{
    // The rest of the test needs the stored login to have worked, so it stops here if it did not.
    ASSERT_TRUE (controller->isLoggedIn());
    makeMain();
    const auto popup = main->getMenuForIndex (MenuItems::userMenu, {});
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        texts.add (it.getItem().text);

    EXPECT_EQ (texts, juce::StringArray ({"Ann Example", "Logout", "Services", "Get Support"}));

    // Counted before the choice, since the start may have made requests of its own; the number
    // must not rise during the logout.
    const auto requestsBefore = watchedHttp.onMessageThread();
    choose (MenuItems::userMenu, MenuItems::User::logout);
    EXPECT_EQ (watchedHttp.onMessageThread(), requestsBefore) << "the window never waits for the cloud";
    // The login is stored as an empty text and not removed: the default "absent" would come back
    // if the key were gone.
    EXPECT_EQ (settings->getValue ("LoginID", "absent"), "");
    EXPECT_FALSE (controller->isLoggedIn());
    EXPECT_EQ (lastReportTitle(), "Logged out");
    EXPECT_EQ (lastReport(), "You logged out from your Cloud account!");
    EXPECT_NE (view(), nullptr);
    EXPECT_EQ (main->getMenuForIndex (MenuItems::userMenu, {}).getNumItems(), 2); // "Login", "Services"
}

TEST_F (LoggedInMenuTest, GetSupportShowsTheSupportPage)
{
    makeMain();
    choose (MenuItems::userMenu, MenuItems::User::getSupport);
    EXPECT_EQ (pageId(), PageIds::cloudSupport);
    EXPECT_TRUE (controller->isLoggedIn());
}

TEST_F (MainMenuBarTest, CloudItemsWithoutLoginAskForItAndSendNothing)
{
    makeMain();

    for (const int number : {F::openFromCloud, F::saveToCloud})
    {
        prompts.reports.clear();
        choose (MenuItems::fileMenu, number);
        EXPECT_EQ (lastReportTitle(), "Action Required") << number;
        EXPECT_EQ (lastReport(), "Please log in to the Korvan Cloud and try again!") << number;
        EXPECT_EQ (pageId(), PageIds::cloudLogin) << number;
        // The login page is shown now, and these items belong to the main view, so the next round
        // needs that view back.
        main->showPage (PageIds::monitorController);
    }
}

//==============================================================================
namespace
{
/** A way out of the main view that closes the extra windows. */
struct ClosingRoute
{
    const char* name;
    std::function<void (MenuFixture&)> prepare; // answers queued before the editor's question
    // Carries out the route up to where it may wait for an answer; a caller then checks what is
    // open.
    std::function<void (MenuFixture&)> take;

    // GoogleTest finds this function through the type's namespace when it prints a parameter.
    // Without it, a failure would show the bytes of the structure in place of the route's name.
    friend void PrintTo (const ClosingRoute& route, std::ostream* os) { *os << route.name; }
};

// Like MenuFixture::choose, but it stops before waiting for reads, so it returns while a question
// still holds the item back.
void chooseItem (MenuFixture& f, int menu, int number)
{
    f.main->menuItemSelected (number, menu);
    runQueuedControllerCommands (*f.controller);
    MenuFixture::pump();
}

// Most rows queue no answer for a chooser, so items such as Save As end there once the windows are
// closed. Deleting a group asks a question of its own and needs an answer in advance.
const ClosingRoute closingRoutes[] = {
    {"FileNew", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::newSetup); }},
    {"FileOpen", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::open); }},
    {"FileOpenRecent", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::firstRecent); }},
    {"FileSave", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::save); }},
    {"FileSaveAs", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::saveAs); }},
    {"FileOpenFromCloud", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::openFromCloud); }},
    {"FileSaveToCloud", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::saveToCloud); }},
    {"FileImport", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::fileMenu, F::importOldSetup); }},
    {"FileExit", nothing,
     [] (MenuFixture& f)
     {
         chooseItem (f, MenuItems::fileMenu, F::exit);
         EXPECT_EQ (f.quits, 1);
     }},
    {"GroupAdd", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::groupPresetMenu, G::add); }},
    {"GroupDuplicate", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::groupPresetMenu, G::duplicate); }},
    {"GroupEdit", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::groupPresetMenu, G::edit); }},
    {"GroupCalibrate", nothing, [] (MenuFixture& f) { chooseItem (f, MenuItems::groupPresetMenu, G::calibrate); }},
    {"GroupDelete", [] (MenuFixture& f) { f.prompts.answer (false); }, // the deletion is not wanted
     [] (MenuFixture& f) { chooseItem (f, MenuItems::groupPresetMenu, G::remove); }},
    {"GroupStore", nothing,
     [] (MenuFixture& f)
     {
         chooseItem (f, MenuItems::groupPresetMenu, G::storeToLoudspeakers);
         // The store page reads on its own after it opens; waiting here lets that end before the
         // test deletes the window.
         for (auto* window : Utils::GetOpenWindows())
             if (auto* page = dynamic_cast<StoreSettingsComponent*> (window->getContentComponent()))
                 page->getStoredSwitchReader().waitUntilIdle (5000);
     }},
    {"MainViewGroupButton", nothing,
     [] (MenuFixture& f)
     {
         // JUCE delivers a triggered click by message, so here the loop turns first and the
         // controller's queue is run after it. Index 1 is the second button, for group number 2.
         f.view()->getGroupButtons()[1]->triggerClick();
         MenuFixture::pump();
         runQueuedControllerCommands (*f.controller);
         EXPECT_EQ (f.controller->getActiveGroupNumber(), 2);
     }},
};

/** The main view with an acoustic editor of the first monitor open, its level changed from -3 dB
    to -12.5 dB and not confirmed; the setup in "Studio.tyr", the first of two groups active. */
class EditorFixture : public MenuFixture
{
protected:
    /** editorPrompts: what the editor asks through. */
    void openEditorWithChange (PromptService& editorPrompts)
    {
        // Brings about the state described above, in a fixed order: the groups and the old level
        // first, then the file, the window and at last the editor. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE, since a failed ASSERT in here ends this method and not the
        // test.
        addGroup(); // a second group for the group button; the first one active again
        controller->activateGroup (1, false);
        runQueuedControllerCommands (*controller);
        // Set before the save, so the file holds -3 and a later -12.5 can have come from nowhere
        // but the confirmed change.
        firstMonitor->getModel()->setLevel (-3.0, false);
        saveAs ("Studio.tyr");
        // Read by makeMain on the next line: the extra windows have to be closed for real, or the
        // editor would not ask.
        closeRealWindows = true;
        makeMain();

        Utils::ShowInWindow (std::make_unique<AcousticEditorComponent> (*controller, editorPrompts,
                                                                        firstMonitor->getDisplayModelName(),
                                                                        AcousticEditorComponent::Options()),
                             "Acoustic editor", 900, 600);
        ASSERT_EQ (Utils::GetOpenWindows().size(), 1);
        auto* editor = dynamic_cast<AcousticEditorComponent*> (Utils::GetOpenWindows()[0]->getContentComponent());
        ASSERT_NE (editor, nullptr);
        // The editor is not ready for input until the controller's queue has run.
        runQueuedControllerCommands (*controller); // the editor's copy of the device handed back
        ASSERT_TRUE (editor->isReady());
        // A synchronous notification makes the slider act as if the user had moved it. The level
        // goes to the monitor, but as long as it is not confirmed the editor has a change to ask
        // about.
        editor->getLevelSlider().setValue (-12.5, juce::sendNotificationSync);
        runQueuedControllerCommands (*controller); // the level sent
    }

    /** The stored level of the first monitor in the setup file. */
    double levelInFile (const juce::File& file) const
    {
        // Searches for the monitor's number in decimal, since that is how juce::String writes it:
        // 0x10A001 is 1089537. The first sensitivity line after it counts, so "Level_Sensitivity:
        // -12.5" gives -12.5.
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        bool inDevice = false;

        for (const auto& line : lines)
        {
            if (line.contains (juce::String (0x10A001)))
                inDevice = true;

            if (inDevice && line.startsWith ("Level_Sensitivity"))
                return DeviceModel::parseDecimal (line.fromFirstOccurrenceOf (":", false, false).trim());
        }

        // Equals neither of the two levels the tests use, so a file without the monitor or its
        // level fails the comparison.
        return 999.0;
    }

    /** The question box in front, if any. */
    static juce::AlertWindow* questionBox()
    {
        // Null when nothing is modal and also when the modal component is not an alert box.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Turns the message loop and the controller's queue until `done` holds. */
    bool turnUntil (const std::function<bool()>& done)
    {
        // The queue is run before each look at the condition, because the steps waited for go back
        // and forth between the controller and the message loop.
        return turnMessageLoopUntil (
            [this, &done]
            {
                runQueuedControllerCommands (*controller);
                return done();
            });
    }
};

// The parameter pairs a route with the answer given to the editor: true keeps the level, false
// undoes it.
class EditorClosingTest : public EditorFixture, public ::testing::WithParamInterface<std::tuple<ClosingRoute, bool>>
{
};

/** The editor's and the menus' questions as the window program asks them: in boxes that answer
    later, on the message loop's turn after the user's click. */
class EditorQuestionTest : public EditorFixture
{
protected:
    // Runs before the destructors. Boxes and windows still open after a failed check would
    // otherwise outlive the prompt service, the window and the controller.
    void TearDown() override
    {
        OpenBoxes::closeAll();
        Utils::DiscardAllWindows();
    }

    JucePromptService boxes;
};

class EditorQuestionRouteTest : public EditorQuestionTest, public ::testing::WithParamInterface<ClosingRoute>
{
};

/** The menu items among the closing routes (File > Exit and the group button go their own ways). */
std::vector<ClosingRoute> menuRoutes()
{
    // The two routes are left out by their names, so renaming one in the table means changing it
    // here as well. Of the sixteen routes fourteen remain.
    std::vector<ClosingRoute> routes;

    for (const auto& route : closingRoutes)
        if (juce::String (route.name) != "FileExit" && juce::String (route.name) != "MainViewGroupButton")
            routes.push_back (route);

    return routes;
}
} // namespace

// File > New with an editor whose change is not confirmed: the editor asks as its window closes,
// and New goes on only once the user answered, so that the setup written back holds the stored
// level and the question is not closed unanswered by the new setup's page.
TEST_F (EditorQuestionTest, FileNewWaitsForTheEditorsQuestion)
{
    ASSERT_NO_FATAL_FAILURE (openEditorWithChange (boxes));

    // Uses the helper that does not wait for reads; the item is expected to stop at the question.
    chooseItem (*this, MenuItems::fileMenu, F::newSetup);

    auto* box = questionBox();
    ASSERT_NE (box, nullptr) << "the editor's question is open";
    EXPECT_EQ (box->getName(), "Save settings");
    EXPECT_EQ (controller->getSetupPath(), setupFile ("Studio.tyr").getFullPathName()) << "New waits";
    EXPECT_EQ (pageId(), PageIds::monitorController);

    // Ends the box with 1, the number for Yes. The answer is delivered by a later message, so the
    // test has to turn the loop before it can see the effect.
    box->exitModalState (1); // Yes
    ASSERT_TRUE (turnUntil ([this] { return pageId() == PageIds::createLayout; }));
    // The file holds the new level, so the store came before New wrote the setup back; the empty
    // path then shows that the new setup followed.
    EXPECT_DOUBLE_EQ (levelInFile (setupFile ("Studio.tyr")), -12.5) << "the store, written back";
    EXPECT_EQ (controller->getSetupPath(), "");
}

// Every menu item that closes the extra windows waits for the editor's question, which it asks as
// its window closes, and goes on once the user answered: the page stays meanwhile (a page that
// goes would close the question unanswered and undo the change), and the stored level reaches
// the setup's file.
TEST_P (EditorQuestionRouteTest, TheMenuItemGoesOnAfterTheAnswer)
{
    const auto& route = GetParam();
    ASSERT_NO_FATAL_FAILURE (openEditorWithChange (boxes));
    // The editor asks through real boxes, while the menus still use the scripted prompts. The
    // answer queued for the delete question can therefore not be taken by the editor's.
    route.prepare (*this);

    route.take (*this);

    auto* box = questionBox();
    ASSERT_NE (box, nullptr) << "the editor's question is open";
    EXPECT_EQ (box->getName(), "Save settings");
    EXPECT_EQ (pageId(), PageIds::monitorController) << "the page stays until the answer";

    box->exitModalState (1); // Yes
    // Reads the file again on each turn until the level is there. The exact comparison works
    // because -12.5 can be represented exactly as a double.
    EXPECT_TRUE (turnUntil ([this] { return levelInFile (setupFile ("Studio.tyr")) == -12.5; }))
        << "the store, written";
    Utils::DeleteAllWindows(); // what the route opened
}

INSTANTIATE_TEST_SUITE_P (EveryMenuItem, EditorQuestionRouteTest, ::testing::ValuesIn (menuRoutes()),
                          [] (const ::testing::TestParamInfo<ClosingRoute>& paramInfo)
                          { return std::string (paramInfo.param.name); });

// The window's close while "delete the group?" is open closes the question (answered as closed),
// then closes the extra windows itself: the editor's question is then the user's to answer, not
// closed unanswered inside the first close (which undid the change without asking).
TEST_F (EditorQuestionTest, AWindowCloseAtTheDeleteQuestionLeavesTheEditorsQuestionToTheUser)
{
    // Set before openEditorWithChange, which builds the window, so the delete question also comes
    // up in a real box.
    menuPrompts = &boxes;
    ASSERT_NO_FATAL_FAILURE (openEditorWithChange (boxes));
    chooseItem (*this, MenuItems::groupPresetMenu, G::remove);
    // Here the question is the menu's own and the extra window with the editor stays open behind
    // it.
    ASSERT_NE (questionBox(), nullptr);
    ASSERT_EQ (questionBox()->getName(), "Notification");

    // What the window's close does before the quit (ORVv4Application::systemRequestedQuit).
    OpenBoxes::closeAll();
    Utils::DeleteAllWindows();

    auto* box = questionBox();
    ASSERT_NE (box, nullptr) << "the editor's question is open";
    EXPECT_EQ (box->getName(), "Save settings");

    box->exitModalState (1); // Yes
    ASSERT_TRUE (turnUntil ([this] { return levelInFile (setupFile ("Studio.tyr")) == -12.5; }))
        << "the store, written";
    // Closing the box must not count as a Yes: both groups are still there.
    EXPECT_EQ (groups(), 2) << "nothing deleted";
}

// A quit while the editor's question holds File > New: the quit closes the boxes (the question
// answered as closed) and New ends with it: no new setup, page or chooser appears while the
// program closes. Before, the close ran what waited for the answer, and New went on in the quit.
TEST_F (EditorQuestionTest, AQuitAtTheEditorsQuestionEndsTheWaitingMenuItem)
{
    ASSERT_NO_FATAL_FAILURE (openEditorWithChange (boxes));
    chooseItem (*this, MenuItems::fileMenu, F::newSetup);
    ASSERT_NE (questionBox(), nullptr);
    ASSERT_EQ (questionBox()->getName(), "Save settings");

    boxes.cancelOpen(); // what the quit does (QuitCoordinator)

    // Twice a turn of the loop after everything posted, and the controller's queue after each.
    for (int i = 0; i < 2; ++i)
    {
        // A message posted now is delivered after those already waiting, so once it has arrived
        // they have been handled too. The second round is for what the first one posted or queued
        // in turn.
        bool turned = false;
        juce::MessageManager::callAsync ([&turned] { turned = true; });
        ASSERT_TRUE (turnUntil ([&turned] { return turned; }));
    }

    EXPECT_EQ (questionBox(), nullptr);
    EXPECT_EQ (pageId(), PageIds::monitorController) << "no new setup's page";
    EXPECT_EQ (controller->getSetupPath(), setupFile ("Studio.tyr").getFullPathName()) << "New ended";
}

// An acoustic editor with an unconfirmed level is open while the user takes a way out of the main
// view that closes the extra windows: the editor asks, as its close button does, and the answer
// decides whether the level is stored and saved or undone.
TEST_P (EditorClosingTest, TheEditorAsksAndTheAnswerDecides)
{
    const auto& [route, keep] = GetParam();
    // Here the editor asks through the scripted prompts, which have the answer ready, so the route
    // runs through without a box.
    ASSERT_NO_FATAL_FAILURE (openEditorWithChange (prompts));
    prompts.questions.clear();
    // The order of the answers matters: the one for the route's own question is queued first and
    // the editor's after it. For the delete route that is No for the deletion, then the answer
    // being tested.
    route.prepare (*this);
    prompts.answer (keep);

    route.take (*this);

    // Counted by title, because a route may ask questions of its own. Exactly one means that the
    // editor asked and was not closed a second time.
    int asked = 0;

    for (const auto& question : prompts.questions)
        asked += question.title == "Save settings" ? 1 : 0;

    EXPECT_EQ (asked, 1) << route.name;
    // Other windows may be open now, such as the store page a route has just opened; none may hold
    // an editor.
    for (auto* window : Utils::GetOpenWindows())
        EXPECT_EQ (dynamic_cast<AcousticEditorComponent*> (window->getContentComponent()), nullptr) << route.name;

    // Yes leaves -12.5 in the file. No undoes the change, so the -3 saved at the beginning is
    // still there even if the route has written the file again.
    EXPECT_DOUBLE_EQ (levelInFile (setupFile ("Studio.tyr")), keep ? -12.5 : -3.0) << route.name;
    Utils::DeleteAllWindows(); // what the route opened
}

// Sixteen routes with two answers each give thirty-two tests.
INSTANTIATE_TEST_SUITE_P (EveryRoute, EditorClosingTest,
                          ::testing::Combine (::testing::ValuesIn (closingRoutes), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<ClosingRoute, bool>>& paramInfo) {
                              // Joins the route and the answer into names such as "FileNewYes" and
                              // "GroupStoreNo", which are unique as long as the route names are.
                              return std::string (std::get<0> (paramInfo.param).name) +
                                     (std::get<1> (paramInfo.param) ? "Yes" : "No");
                          });
