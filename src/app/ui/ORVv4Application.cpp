#include "app/ui/ORVv4Application.h"

#include "OrvVersion.h"
#include "app/SetupAtExit.h"
#include "app/StartTrace.h"
#include "app/StartupNotice.h"
#include "app/ui/BareXServer.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/Language.h"
#include "app/ui/LongJobs.h"
#include "app/ui/MainComponent.h"
#include "app/ui/ORVAbout.h"
#include "app/ui/SetupSummaryView.h"
#include "app/ui/SystemTrayComponent.h"
#include "app/ui/SystemTrayHost.h"
#include "calibration/ui/AcousticEditorComponent.h"
#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/RefCalComponent.h"
#include "calibration/ui/RoDorComponent.h"
#include "calibration/ui/SyncTuneComponent.h"
#include "cloud/CloudSetupJobs.h"
#include "cloud/CloudUtils.h"
#include "cloud/LoginRequest.h"
#include "cloud/ui/CloudLogin.h"
#include "cloud/ui/CloudSetupListPage.h"
#include "cloud/ui/CloudSupport.h"
#include "control/knob/PowerMateInput.h"
#include "control/ui/JuceMidiPorts.h"
#include "control/ui/MidiSettingsComponent.h"
#include "control/ui/MonitorControllerComponent.h"
#include "controller/CloudService.h"
#include "controller/DeviceOperations.h"
#include "layout/ui/CreateLayoutComponent.h"
#include "layout/ui/EditGroupComponent.h"
#include "layout/ui/GridHostPage.h"
#include "network/HidApiTransport.h"
#include "platform/JobRegistry.h"
#include "platform/JobRunner.h"
#include "platform/XdgOpenBrowserLauncher.h"
#include "settings/ui/SettingsWindows.h"
#include "setup/SetupArchive.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

} // namespace

ORVv4Application::ORVv4Application()
{
    StartTrace::mark ("application object");
    prepareBareXServer(); // a display without a window manager (Xvfb) still gets working windows
}
ORVv4Application::~ORVv4Application()
{
    trayIcon.reset();
    mainWindow.reset();
}

juce::ApplicationCommandManager& ORVv4Application::getCommandManager()
{
    static juce::ApplicationCommandManager manager;
    return manager;
}

const juce::String ORVv4Application::getApplicationName()
{
    return orv::applicationName;
}

const juce::String ORVv4Application::getApplicationVersion()
{
    return orv::versionString;
}

bool ORVv4Application::moreThanOneInstanceAllowed()
{
    // JUCE's own check locks machine-wide and hands nothing over on Linux; the program's per-user
    // SingleInstance does it in initialise().
    return true;
}

ORVv4Application::Connections ORVv4Application::connect (const juce::StringArray&)
{
    Connections c;
    c.adapter = std::make_shared<HidApiTransport>();
    c.midiPorts = std::make_shared<JuceMidiPorts>();
    return c;
}

//==============================================================================
void ORVv4Application::initialise (const juce::String& commandLine)
{
    StartTrace::mark ("initialise");
    singleInstance = std::make_unique<SingleInstance> (SingleInstance::defaultRuntimeFolder());

    if (!singleInstance->becomeFirst (
            [] (const juce::String& line)
            {
                juce::MessageManager::callAsync (
                    [line]
                    {
                        if (auto* app = dynamic_cast<ORVv4Application*> (juce::JUCEApplication::getInstance()))
                            app->anotherInstanceStarted (line);
                    });
            }))
    {
        singleInstance->passToFirst (commandLine.isEmpty() ? juce::String (" ") : commandLine);
        singleInstance.reset();
        setApplicationReturnValue (0);
        quit();
        return;
    }

    xEvents = std::make_unique<XEventPump>();
    loopWake = std::make_unique<MessageLoopWake>();
    quitSignals = std::make_unique<QuitSignals> (
        [this]
        {
            log ("Quit asked for by a signal");
            requestQuit (false);
        });

    StartTrace::mark ("single instance, X events, signals");
    const juce::String version (orv::versionString); // 1
    showSplash();                                    // 2
    StartTrace::mark ("splash shown");
    openLogAndSettings(); // 3 - 7
    StartTrace::mark ("log and settings");
    splash->logShown();                                     // the splash has been up since 2
    Utils::ApplyLanguageFrom (settings->getUserSettings()); // 8

    StartTrace::mark ("language");
    connections = connect (juce::StringArray::fromTokens (commandLine, true));
    StartTrace::mark ("connections");

    if (connections.programToolsRoot != juce::File())
        platform.setProgramToolsFolder (connections.programToolsRoot);

    CalibrationProgressWindow::setWaitScale (connections.calibrationWaitScale);

    MainController::Services services;
    services.adapterTransport = connections.adapter;
    // The knob is an input device of the kernel's, the machine's or the simulator's.
    services.makeKnob =
        connections.knob != nullptr ? PowerMateInput::factory (connections.knob) : PowerMateInput::factory();
    services.sleeper = connections.sleeper;
    services.platform = &platform;
    services.userSettings = &settings->getUserSettings();
    services.logFile = AppFiles::logFile (platform);
    services.productionHostRoot = connections.cloudHostRoot;
    services.testHostRoot = connections.cloudTestHostRoot;
    services.geolocationRoot = connections.geolocationRoot;
    controller = std::make_unique<MainController> (std::move (services)); // 9
    controller->setCloseExtraWindows ([] { Utils::DeleteAllWindows(); }); // at every group activation
    StartTrace::mark ("controller made");
    createMidiHandler(); // 10
    StartTrace::mark ("MIDI handler");
    const StartupNotice startupNotice (settings->getUserSettings()); // what the start may have to tell
    controller->initialise (version);                                // 11
    StartTrace::mark ("controller initialised");
    removeWhatInterruptedOpensLeft();
    snapshots = std::make_unique<SnapshotPublisher> (*controller); // what the pages show
    quitCoordinator = std::make_unique<QuitCoordinator> (LongJobs::watch(), prompts, [this] { loopWake->quit(); });

    StartTrace::mark ("snapshots, quit coordinator");
    createWindowAndTray(); // 12, 13
    StartTrace::mark ("window and tray");
    splash->closeLater();                                    // 14: the main window shows
    getCommandManager().registerAllCommandsForTarget (this); // 15
    attachShortcuts();
    midiHandler->sendAllFeedback(); // 16
    StartTrace::mark ("commands, shortcuts, feedback");

    // The start is over: a setup it could not open (or opened in part) is told once the window
    // shows, and from now on a quit signal goes through the shutdown.
    // The last used setup is read on a worker: the notice comes once the read has come back.
    controller->whenStartupSetupRead (
        [this, startupNotice]
        {
            // A setup the user opened meanwhile has told its own outcome.
            if (!controller->wasStartupSetupReplaced())
                startupNotice.tellOnceTheWindowIsUp (prompts, controller->isSetupLoaded(),
                                                     controller->getSetupReadDamage());
        });
    adapterNotice = std::make_unique<AdapterProblemNotice> (*snapshots, prompts); // an adapter that cannot be opened
    settings->tellUnsavedTo ([this] { tellSettingsUnsaved(); });
    quitSignals->startFinished();
    watchdog = std::make_unique<MessageThreadWatchdog>(); // the message loop runs from here on
    started = true;
    displayLoss = std::make_unique<DisplayLoss> ([this] { saveWithoutDisplay(); });
    StartTrace::mark ("initialised");

    if (StartTrace::isOn())
        juce::MessageManager::callAsync ([] { StartTrace::mark ("message loop turns"); });
}

void ORVv4Application::removeWhatInterruptedOpensLeft()
{
    const auto folder = controller->getSetupFilesFolder();

    if (!juce::File::isAbsolutePath (folder))
        return;

    JobRunner::pages().run ("Leftovers of interrupted opens removed", [setups = juce::File (folder)] (RunnerJob& job)
                            { CloudSetupJobs::removeLeftovers (setups, [&job] { return job.shouldExit(); }); });
}

void ORVv4Application::tellSettingsUnsaved()
{
    // Posted: a save that fails may run on the shutdown's way out (the settings going: nothing to
    // tell any more) or in the last save of a lost display, where nothing may be shown; the box
    // comes in a turn of the loop while the window is up.
    if (settings == nullptr)
        return;

    juce::MessageManager::callAsync (
        [this, file = settings->getUserFile().getFullPathName()]
        {
            if (started && mainWindow != nullptr)
                prompts.inform (PromptService::Icon::warning, TRANS ("Settings not saved"),
                                TRANS ("The settings cannot be written to this file; changes to them will be lost "
                                       "when ORV4 closes:") +
                                    "\n" + file);
        });
}

void ORVv4Application::createMidiHandler()
{
    if (connections.midiPorts == nullptr)
        connections.midiPorts = std::make_shared<JuceMidiPorts>();

    auto* control = controller.get();
    midiHandler = std::make_unique<MidiHandler> (
        *connections.midiPorts, *control, settings->getUserSettings(),
        [this]
        {
            if (snapshots == nullptr) // before the pages' publisher is made and after it went
                return false;

            snapshots->refresh();
            return snapshots->snapshot().bassManagementActive;
        },
        showMidiWarningBox);
    controller->setMidiFeedback (midiHandler.get());
}

void ORVv4Application::attachShortcuts()
{
    // Key presses bubble up from the focused component to the window, whose listener maps them to
    // commands; the application object is the command target.
    if (mainWindow != nullptr)
        mainWindow->addKeyListener (getCommandManager().getKeyMappings());
}

void ORVv4Application::showSplash()
{
    splash = std::make_unique<StartupSplash>();
}

void ORVv4Application::openLogAndSettings()
{
    logger = AppFiles::openLog (AppFiles::logFile (platform));
    juce::Logger::setCurrentLogger (logger.get());

    settings = std::make_unique<AppFiles::Settings> (AppFiles::userSettingsFile (platform),
                                                     AppFiles::commonSettingsFile (platform));
    log ("Using ORV version: " + getApplicationVersion());
    // The file the settings are read from and written to; the all-users file only fills in what it lacks.
    log ("Using config file: " + settings->getUserFile().getFullPathName());
    const auto common = settings->getCommonFile();
    log ("Config file for all users" +
         juce::String (common.existsAsFile() ? " (read for what the user's file lacks): " : " (none): ") +
         common.getFullPathName());

    if (!settings->userFileExisted())
        settings->getUserSettings().setValue ("created", AppFiles::createdStamp (juce::Time::getCurrentTime()));
}

void ORVv4Application::createWindowAndTray()
{
    windowTitle = juce::String ("ORV4  ") + getApplicationVersion();
    mainWindow = makeMainWindow();
    StartTrace::mark ("main window made");
    mainWindow->setVisible (true);

    SystemTrayComponent::Application tray;
    tray.isUiHidden = [this] { return uiHidden; };
    tray.resumeUi = [this] { invoke (resumeUi, false); };
    tray.hasTray = SystemTrayHost::isPresent;
    trayIcon = std::make_unique<SystemTrayComponent> (*controller, *snapshots, settings->getUserSettings(),
                                                      foregroundWindow, std::move (tray));
    trayIcon->setIconTooltip (TRANS ("ORV4 running!"));
}

template <typename Page> PageFactory::Builder ORVv4Application::gridPageBuilder()
{
    return [this]
    {
        typename Page::Options options;
        options.snapshots = snapshots.get();
        options.windows = &deviceWindows;
        return std::make_unique<Page> (*controller, prompts, options);
    };
}

std::unique_ptr<MainWindow> ORVv4Application::makeMainWindow()
{
    if (setupSource == nullptr)
        setupSource = std::make_unique<ControllerSetupSource> (*controller);

    registerDeviceWindows();

    PageFactory pages;
    pages.add (PageIds::monitorController,
               [this]
               {
                   MonitorControllerComponent::Options options;
                   options.keyMappings = getCommandManager().getKeyMappings();
                   options.snapshots = snapshots.get();
                   options.windows = &deviceWindows;
                   return std::make_unique<MonitorControllerComponent> (*controller, prompts, options);
               });

    // The layout wizard on a new layout, and the same page editing the open setup's layout.
    for (const bool editLayout : {false, true})
        pages.add (editLayout ? PageIds::openLayout : PageIds::createLayout,
                   [this, editLayout]
                   {
                       CreateLayoutComponent::Options options;
                       options.editLayoutMode = editLayout;
                       options.snapshots = snapshots.get();
                       options.windows = &deviceWindows;
                       return std::make_unique<CreateLayoutComponent> (*controller, prompts, options);
                   });
    pages.add (PageIds::editGroup, gridPageBuilder<EditGroupComponent>());
    pages.add (PageIds::calibrate, gridPageBuilder<CalibrateComponent>());
    pages.add (PageIds::syncTune, gridPageBuilder<SyncTuneComponent>());
    pages.add (PageIds::roDor, gridPageBuilder<RoDorComponent>());
    pages.add (PageIds::refCal, gridPageBuilder<RefCalComponent>());

    const auto cloud = makeCloudPageServices();
    pages.add (PageIds::cloudLogin, [cloud] { return std::make_unique<CloudLogin> (cloud); });
    pages.add (PageIds::cloudOpen, [cloud] { return std::make_unique<CloudOpen> (cloud); });
    pages.add (PageIds::cloudUserSpace, [cloud] { return std::make_unique<CloudUserSpace> (cloud); });
    pages.add (PageIds::cloudSupport, [cloud] { return std::make_unique<CloudSupport> (cloud); });

    auto& userSettings = settings->getUserSettings();
    auto content =
        std::make_unique<MainComponent> (userSettings, *setupSource, prompts, std::move (pages), makeMenuServices());
    content->setLongJobWatch ([this] { return quitCoordinator != nullptr && quitCoordinator->isJobRunning(); });
    return std::make_unique<MainWindow> (windowTitle, userSettings, std::move (content),
                                         [this] { systemRequestedQuit(); });
}

void ORVv4Application::registerDeviceWindows()
{
    // Each window a device cell opens is put in its slot here; an empty slot logs and opens nothing.
    deviceWindows.acousticEditor = [this] (const DeviceWindowOpener::Device& device, const juce::String& title)
    {
        auto* page = mainWindow != nullptr ? mainWindow->getMainComponent().getCurrentPage() : nullptr;
        auto* host = GridHostPage::find (page);
        AcousticEditorComponent::Options options;
        options.unconfirmedResults = page != nullptr && page->getComponentID().equalsIgnoreCase ("RoomFit") &&
                                     host != nullptr && host->isCalibrationFinished();
        options.afterStore = [window = juce::Component::SafePointer<MainWindow> (mainWindow.get())]
        {
            if (window == nullptr)
                return;

            if (auto* view = dynamic_cast<MonitorControllerComponent*> (window->getMainComponent().getCurrentPage()))
                view->updateGroupPresetTooltip();
        };
        Utils::ShowInWindow (std::make_unique<AcousticEditorComponent> (*controller, prompts, device.serial, options),
                             title, DeviceWindowOpener::acousticEditorWidth, DeviceWindowOpener::acousticEditorHeight);
    };
    SettingsWindows::registerIn (deviceWindows, *controller, *snapshots);
}

SupportRequest::Context ORVv4Application::makeSupportContext()
{
    auto& service = controller->getCloud();
    const auto account = service.getAccountState();
    const auto urls = service.getUrls();
    SupportRequest::Context context;
    context.http = &service.getHttpClient();
    context.supportRoot = urls.supportRoot;
    context.geolocationRoot = urls.geolocationRoot;
    context.userId = account.userId;
    context.loginId = account.loginId;
    context.emailAddress = account.emailAddress;
    context.programVersion = getApplicationVersion();
    context.cloudVersion = CloudServiceUrls::interfaceVersion;
    context.setupPath = controller->getSetupPath();
    context.setupsFolder = juce::File (controller->getSetupFilesFolder());
    context.calibratedInCloud = controller->getRoomFitCloud();
    context.operatingSystem = juce::SystemStats::getOperatingSystemName();

    if (snapshots == nullptr)
        return context;

    for (const auto& device : snapshots->snapshot().devices)
        if (device.hasModel && device.inGroup)
            context.devicesInfo << SupportRequest::devicesInfoLine (device.modelName, device.serialNumber,
                                                                    device.versionText);
    return context;
}

CloudPageServices ORVv4Application::makeCloudPageServices()
{
    CloudPageServices cloud;
    cloud.prompts = &prompts;
    cloud.picturesFolder = platform.getPicturesFolder();
    cloud.browser = std::make_shared<XdgOpenBrowserLauncher>();
    cloud.storageAccess = [this]
    {
        auto& service = controller->getCloud();
        const auto account = service.getAccountState();
        CloudStorageAccess access;
        access.http = &service.getHttpClient();
        access.backupRoot = service.getUrls().backupRoot;
        access.userId = account.userId;
        access.loginId = account.loginId;
        access.setupsFolder = juce::File (controller->getSetupFilesFolder());
        return access;
    };
    cloud.attemptLogin =
        [this] (const juce::String& email, const juce::String& password, bool keep, const std::atomic<bool>& cancel)
    { return controller->getCloud().attemptLogin (email, password, keep, &cancel); };
    cloud.completeLogin = [this] (const PendingLogin& login) { return controller->getCloud().completeLogin (login); };
    cloud.openSetupFile = [this]
    {
        const auto path = controller->getSetupPath();
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    };
    cloud.makeArchive = [this] (const std::function<bool()>& stopped)
    { return controller->zipSetupToDesktop (SetupArchive::setupDirTarget, stopped); };
    cloud.supportContext = [this] { return makeSupportContext(); };
    cloud.readSetup = [this] (const juce::File& file, std::function<void (bool read)> done)
    { setupSource->readSetupFile (file, std::move (done)); };
    cloud.showMainView = [this]
    {
        // The read setup is put in place on the controller thread: the view shows it after that.
        controller->runOnControllerThread ([] {},
                                           [window = juce::Component::SafePointer<MainWindow> (mainWindow.get())]
                                           {
                                               if (window != nullptr)
                                                   window->getMainComponent().showPage (PageIds::monitorController);
                                           });
    };
    return cloud;
}

MenuServices ORVv4Application::makeMenuServices()
{
    MenuServices menus;
    menus.controller = controller.get();
    menus.snapshots = snapshots.get();
    menus.performCommand = [this] (int id) { perform (InvocationInfo (id)); };
    menus.quit = [this] { OpenBoxes::afterAllAnswered ([this] { requestQuit (true); }); };
    menus.cloud = makeCloudPageServices();
    menus.makeMidiSettings = [this]() -> std::unique_ptr<juce::Component> {
        return std::make_unique<MidiSettingsComponent> (*midiHandler, *connections.midiPorts,
                                                        settings->getUserSettings());
    };
    menus.makeAbout = [this]() -> std::unique_ptr<juce::Component>
    {
        return std::make_unique<ORVAbout> (ORVAbout::cloudCheck (controller->getRoomCalibrationRoot()),
                                           std::make_shared<XdgOpenBrowserLauncher>());
    };
    return menus;
}

//==============================================================================
void ORVv4Application::shutdown()
{
    if (!started)
    {
        watchdog.reset();
        loopWake.reset();
        juce::Logger::setCurrentLogger (nullptr);
        return;
    }

    // In this order: every worker is joined first, then the controller thread stops (its running
    // command ends at its next step, what waits is dropped), so that from then on this thread is
    // the setup's only user; then the windows close, the setup is written (a setup read but not
    // yet in place writes nothing), and only then do the controller and its engine go.

    // The message loop does not turn again: nothing to watch.
    watchdog.reset();

    // No worker outlives this step (a quit through the coordinator has waited for them already).
    // A job window whose work has ended goes without its completion.
    LongJobs::stopAndJoinAll();
    quitCoordinator.reset();

    controller->stop();

    // The extra windows close next. Exit and the window's close button closed them before the
    // quit (an editor with unconfirmed changes asked there); what is still open now (a quit by a
    // signal) cannot ask: an acoustic editor or a Tonecraft dialog undoes its unconfirmed change as
    // it goes (a command, run here), and the file written next keeps only what the user confirmed.
    // A box still open (one shown after the quit was decided) is answered as Cancel first.
    OpenBoxes::closeAll();
    Utils::DiscardAllWindows();
    controller->runWaitingCommands();

    // A group activation asked for but dropped by the stop: the file names it all the same.
    SetupAtExit::write (*controller); // 1

    if (mainWindow != nullptr && mainWindow->isVisible()) // 2
        mainWindow->storeBounds();

    if (controller->getCloud().logsOutAtShutdown()) // 3
        Utils::Logout (settings->getUserSettings());

    controller->standbyIfAutomaticShutDown(); // 4
    controller->runWaitingCommands();

    Utils::DiscardAllWindows(); // 5: what opened since
    trayIcon.reset();
    mainWindow.reset(); // 6
    splash.reset();     // a quit within its first seconds
    adapterNotice.reset();
    snapshots.reset();

    // A page's request started while the windows closed uses the controller's HTTP client: it is
    // stopped and waited for, and the pages' runner ends its threads.
    JobRunner::pages().shutdown();

    // 7. What the closing pages posted last, then no more MIDI feedback: the handler goes.
    controller->runWaitingCommands();
    controller->setMidiFeedback (nullptr);
    midiHandler.reset();
    settings.reset();   // 8
    controller.reset(); // 9
    quitSignals.reset();
    displayLoss.reset();
    log ("shutdown at: " + juce::Time::getCurrentTime().toString (true, true, true, true)); // 10
    juce::Logger::setCurrentLogger (nullptr);                                               // 11
    logger.reset();
    singleInstance.reset();
    xEvents.reset();
    loopWake.reset();
    started = false;
}

void ORVv4Application::requestQuit (bool askFirst)
{
    if (quitCoordinator != nullptr)
        quitCoordinator->requestQuit (askFirst);
    else if (loopWake != nullptr)
        loopWake->quit();
    else
        quit();
}

void ORVv4Application::saveWithoutDisplay()
{
    // Not waited for: a job's end may need the message loop, which does not turn again.
    JobRegistry::process().stopAll();

    // The controller thread owns the setup: it stops first (a repeated stop, during the shutdown,
    // returns at once), and the setup is written once nothing changes it any more.
    if (controller != nullptr)
        SetupAtExit::write (*controller);

    if (settings != nullptr)
        settings->save();
}

void ORVv4Application::anotherInstanceStarted (const juce::String&)
{
    invoke (resumeUi, false);
}

void ORVv4Application::systemRequestedQuit()
{
    // A box or a chooser open at the close is answered as Cancel; then as Exit: an editor with
    // unconfirmed changes asks, and the quit follows the answer.
    OpenBoxes::closeAll();
    Utils::DeleteAllWindows();
    OpenBoxes::afterAllAnswered ([this] { requestQuit (true); });
}

void ORVv4Application::resumed()
{
    if (mainWindow != nullptr)
        mainWindow->repaint();

    if (midiHandler != nullptr)
        midiHandler->sendAllFeedback();
}

//==============================================================================
void ORVv4Application::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    AppCommands::getAllCommands (settings != nullptr ? &settings->getUserSettings() : nullptr, commands);
}

void ORVv4Application::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    AppCommands::getCommandInfo (id, info);
}

bool ORVv4Application::perform (const InvocationInfo& info)
{
    const int id = info.commandID;
    log ("Command ID: " + juce::String (id) + " triggered");

    if (id >= MonitorCommands::first && id <= MonitorCommands::last)
    {
        if (controller != nullptr && snapshots != nullptr)
        {
            snapshots->refresh(); // the newest the controller thread handed over
            MonitorCommands::perform (id, *controller, snapshots->snapshot());
        }

        return true;
    }

    if (id == keypressEnableDisable)
    {
        AppCommands::updateRegistration (getCommandManager(), *this,
                                         settings != nullptr ? &settings->getUserSettings() : nullptr);
        return true;
    }

    if (id == hideUi || id == resumeUi)
    {
        performWindowCommand (id);
        return true;
    }

    return false;
}

void ORVv4Application::performWindowCommand (int id)
{
    if (id == hideUi)
    {
        log ("Hiding UI");

        if (!uiHidden && mainWindow != nullptr)
        {
            mainWindow->setVisible (false);
            uiHidden = true;
        }

        return;
    }

    log ("Resuming UI");

    if (uiHidden)
    {
        if (mainWindow == nullptr && controller != nullptr)
        {
            mainWindow = makeMainWindow();
            attachShortcuts();
        }

        uiHidden = false;

        if (mainWindow != nullptr)
            mainWindow->restoreBounds();
    }

    if (mainWindow != nullptr)
    {
        mainWindow->setVisible (true);
        mainWindow->toFront (true);
    }
}
