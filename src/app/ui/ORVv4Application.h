#pragma once

#include "app/AdapterProblemNotice.h"
#include "app/AppFiles.h"
#include "app/MessageThreadWatchdog.h"
#include "app/QuitCoordinator.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/ui/AppCommands.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/DisplayLoss.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MessageLoopWake.h"
#include "app/ui/PageFactory.h"
#include "app/ui/StartupSplash.h"
#include "app/ui/XEventPump.h"
#include "cloud/CloudServiceUrls.h"
#include "control/knob/InputEventSource.h"
#include "control/midi/MidiHandler.h"
#include "control/midi/MidiPorts.h"
#include "controller/MainController.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/RegisteredWindowOpener.h"
#include "platform/LinuxPlatformInfo.h"
#include "ui/JuceForegroundWindow.h"
#include "ui/JucePromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** The application object: starts and stops the whole program in a fixed order, owns the main
    window and the tray icon, and is the target of the application commands. One instance runs per
    user: a second start hands its command line to the first, which shows its window again. */
class ORVv4Application : public juce::JUCEApplication
{
public:
    /** What the program talks to, chosen from the command line where the program is put together. */
    struct Connections
    {
        std::shared_ptr<HidTransport> adapter;
        std::shared_ptr<InputEventSource> knob; // nothing: the machine's input devices
        Sleeper* sleeper = nullptr;             // nullptr: real waits
        std::shared_ptr<MidiPorts> midiPorts;   // the machine's MIDI devices, or the simulated surface with them
        juce::String cloudHostRoot{CloudServiceUrls::defaultProductionHostRoot};
        juce::String cloudTestHostRoot{CloudServiceUrls::defaultTestHostRoot};
        juce::String geolocationRoot{CloudServiceUrls::defaultGeolocationRoot};
        juce::File programToolsRoot;       // nothing: where the optimiser programs are installed
        double calibrationWaitScale = 1.0; // the calibration runs' pauses, shortened on the simulated network
    };

    enum CommandIds
    {
        hideUi = AppCommands::hideUi,
        resumeUi = AppCommands::resumeUi,
        keypressEnableDisable = AppCommands::keypressEnableDisable,
        lastCommand = AppCommands::last
    };

    ORVv4Application();
    ~ORVv4Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void resumed() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    /** The program's one command manager. */
    static juce::ApplicationCommandManager& getCommandManager();

    MainController* getController() const { return controller.get(); }
    AppFiles::Settings* getSettings() const { return settings.get(); }
    bool isUiHidden() const { return uiHidden; }

protected:
    /** The real adapter through hidapi, the real knob through the input layer, the machine's MIDI
        devices and the maker's cloud service; the program's main gives the simulator and the
        stand-ins for --sim. */
    virtual Connections connect (const juce::StringArray& arguments);

private:
    void showSplash();
    void openLogAndSettings();
    void createWindowAndTray();
    std::unique_ptr<MainWindow> makeMainWindow();

    /** Builds a page that hosts the room grid with the program's snapshots and window opener. */
    template <typename Page> PageFactory::Builder gridPageBuilder();

    MenuServices makeMenuServices();
    CloudPageServices makeCloudPageServices();
    SupportRequest::Context makeSupportContext();
    void createMidiHandler();
    /** What opens from the Cloud killed before their end left in the setups folder goes, on a
        worker (CloudSetupJobs::removeLeftovers). */
    void removeWhatInterruptedOpensLeft();
    /** The notice, once, that the user's settings cannot be written (AppFiles::Settings said why in the log). */
    void tellSettingsUnsaved();
    void attachShortcuts();
    void performWindowCommand (int id);
    void registerDeviceWindows();

    /** Every way out (File › Exit, the close button, a signal) comes here: the quit goes through
        the running jobs first (QuitCoordinator). */
    void requestQuit (bool askFirst);

    /** The last save when the display went (DisplayLoss), on the thread that found it gone: the
        jobs are asked to end, the controller thread stops, then the setup and the settings are
        written. No window is touched and nothing is waited for on the message loop. */
    void saveWithoutDisplay();

    LinuxPlatformInfo platform;
    Connections connections;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<XEventPump> xEvents;       // every click and key handled, also when no other event follows
    std::unique_ptr<MessageLoopWake> loopWake; // the quit ends the message loop at once
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<DisplayLoss> displayLoss; // from the end of the start until the shutdown's end
    std::unique_ptr<QuitCoordinator> quitCoordinator;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<MessageThreadWatchdog> watchdog; // "Message thread held N ms" in the log
    std::unique_ptr<AppFiles::Settings> settings;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<MidiHandler> midiHandler;
    std::unique_ptr<SnapshotPublisher> snapshots;        // the one the main view and the tray follow
    std::unique_ptr<AdapterProblemNotice> adapterNotice; // follows the snapshots: goes before them
    JuceForegroundWindow foregroundWindow;
    std::unique_ptr<juce::SystemTrayIconComponent> trayIcon; // the SystemTrayComponent
    juce::String windowTitle;
    JucePromptService prompts;
    RegisteredWindowOpener deviceWindows; // what a device cell opens, filled by registerDeviceWindows
    std::unique_ptr<ControllerSetupSource> setupSource;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<StartupSplash> splash; ///< from the first step of the start; closes itself after it
    bool uiHidden = false;
    bool started = false;
};
