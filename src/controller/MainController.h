#pragma once

#include "controller/ControllerBroadcaster.h"
#include "controller/MidiFeedback.h"
#include "controller/MonitorControl.h"
#include "controller/StateLock.h"
#include "controller/SystemSetup.h"
#include "network/HidTransport.h"
#include "network/KNetAdapterNode.h"
#include "network/KNetTransaction.h"
#include "network/kvnKNetEngine.h"
#include "platform/PlatformInfo.h"
#include "platform/Sleeper.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The one object that owns the live loudspeaker system: the network engine with its USB link, the
    adapter as node 1, the open setup, one reusable transaction for its own broadcast frames, the
    state lock and nine change broadcasters through which views learn of changes.

    It is the controller thread "mainController" (a 100 ms cycle) and listens to the adapter's
    wired volume potentiometer. The application creates it, calls initialise() once, and deletes it
    at shutdown; everything else reaches it through getInstance().

    Threads and locks: `stateLock` guards the device and group lists, every application of the
    master level and every fill-and-send on the shared transaction; it is never held across a pause
    nor across the public applyVolume(), and it is taken before the network lock. The system audio
    state (level and the five flags) and the controller's flags are atomics, read by every view.

    Every wait goes through the injected Sleeper; the thread's own cycle waits on the thread, so a
    stop ends it at once. */
class MainController : public juce::Thread, public juce::ChangeListener, public MonitorControl
{
public:
    /** What the controller is given where the program is put together. */
    struct Services
    {
        std::shared_ptr<HidTransport> adapterTransport;            // the KNet adapter (hidapi or the simulator)
        std::shared_ptr<HidTransport> knobTransport;               // the PowerMate knob (hidapi or the simulator)
        Sleeper* sleeper = nullptr;                                // nullptr: the real one
        PlatformInfo* platform = nullptr;                          // folder roots and the user's name
        juce::PropertiesFile* userSettings = nullptr;              // "lastUsedSetup", "LoginID"; may be null
        bool startThread = true;                                   // false: tests drive the controller themselves
        bool startLinkThread = true;                               // false: the USB link is opened once, not retried
        juce::String productionHostRoot{"http://127.0.0.1:8080/"}; // cloud host roots (scheme, host, "/")
        juce::String testHostRoot{"http://127.0.0.1:8081/"};
    };

    static constexpr int startupPauseMs = 500;  // before the network is started
    static constexpr int newSetupPauseMs = 300; // lets a supervision cycle under way end
    static constexpr int cyclePeriodMs = 100;   // the controller thread's cycle
    static constexpr int stopTimeoutMs = 10000; // generous: the cycle's wait ends at once on a stop
    static constexpr int recentFileCount = 10;
    static constexpr float offLevelDb = -130.0f;        // the requested level "off"
    static constexpr float mutedNetworkDb = -120.0f;    // what mute and levels at or below it send
    static constexpr int microphoneLevelOffsetDb = 114; // dBFS to the level the calibration pages show
    static constexpr int microphoneTooLow = 24;         // checkMicrophoneLevel: x at or below: -1
    static constexpr int microphoneTooHigh = 65;        // above: 1
    static constexpr int longCaptureSamples = 200000;

    static const juce::String cloudInterfaceVersion; // "1.2"
    static const juce::String micFileFoundLocally;   // "MicFoundLocally"
    static const juce::String micFileNotFoundLocally;
    static const juce::String micFileNoValue;

    explicit MainController (Services services);
    ~MainController() override;

    /** The one controller, or nullptr before it is made and after it is deleted. */
    static MainController* getInstance() { return instance.load(); }

    /** The start-up work (message thread, once): the network, the adapter node, the folders, the
        last used setup or a new one, the cloud paths and login state, the thread. */
    void initialise (const juce::String& versionText);

    /** The controller thread: a 100 ms wait (a stop ends it at once), then runCycle(), until
        stopped. */
    void run() override;

    /** The adapter's potentiometer level: applied within the limit, then volumeChanged. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The MIDI handler, once it exists (nullptr: no feedback). */
    void setMidiFeedback (MidiFeedback* feedback) { midi = feedback; }

    //==============================================================================
    // Setups

    /** Reads the setup named by "lastUsedSetup"; the setup-loaded flag tells whether it worked. */
    void loadLastUsedSetup();

    /** Replaces the open setup by an empty one with one default group. */
    void newSetup();

    /** The path of the last used setup from the user settings; "" when none is stored or the file
        is gone. */
    juce::String loadLastUsedSetupPath();

    /** Reads a setup file into the open setup. Not yet: always fails (a log line), leaving the
        open setup as it is. */
    bool ReadSetup (const juce::String& path);

    /** Writes the open setup. Nothing while the path is "" (no setup file yet); true then. */
    bool WriteSetup (const juce::String& path, bool duplicateDataFolder);

    /** The application folders below the user's documents ("Korvan"/"ORV4" with "DSP",
        "DSP"/"Microphones", "System" and "Setup Files"). */
    void createApplicationFolders();
    void createApplicationFoldersAgain() { createApplicationFolders(); }

    /** The ten recent-file texts from "recentfileslist.txt" (read bounded; missing lines ""). */
    void loadRecentFiles();
    juce::StringArray getRecentFiles() const;

    //==============================================================================
    // Cloud account and microphone

    void initCloudUrls();

    /** The account state. For now without a request: "nonlogged", the user's name from the
        platform, no ids. */
    void updateLoginState();

    /** "local": whether the microphone correction file is in the microphones folder. A serial that
        is not 1 to 16 letters or digits names no file: "NotFoundLocally". Other modes: "NoValue". */
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial);

    //==============================================================================
    // The system audio state (MonitorControl and the controller's own operations)

    /** Sets the requested level and sends the network master level. Takes the state lock: the
        caller must not hold it. */
    void applyVolume (float level);

    /** applyVolume's work for a caller that holds the state lock (asserted). A non-finite level
        changes nothing. */
    void applyVolumeLocked (float level);

    void setBassManagementBypass (bool on, bool fromRemote) override;

    /** Flat filters (on) or the stored settings (off) on the active group's online devices, the
        bypass frames again, then the level with or without the calibrated group's -2 dB. */
    void setCalibrationBypass (bool on);

    /** Four power frames 20 ms apart: standby [FF 3A 03 02]x2, [FF 3A 03 00]x2; wake
        [FF 3A 03 7F]x2, [FF 3A 03 01]x2. Takes the state lock around each frame. */
    void setSystemStandby (bool standby);

    /** setSystemStandby for a caller that holds the state lock (supervision's wake). */
    void setSystemStandbyLocked (bool standby);

    /** Standby when the setup's "AutomaticShutDown" is set; true. */
    bool standbyIfAutomaticShutDown();

    /** Wake when the setup's "AutomaticPowerUp" is set; true. */
    bool wakeIfAutomaticPowerUp();

    static constexpr float dimOffsetDb = -20.0f;
    static constexpr float calibrationBypassOffsetDb = -2.0f;
    static constexpr float volumeStepDb = 0.5f;
    static constexpr int bypassSilenceMs = 150;  // after the network is silenced, before the bypass frames
    static constexpr int bypassSettleMs = 400;   // after them, before the level comes back
    static constexpr int powerFramePauseMs = 20; // after each power frame
    static constexpr uint8_t opPower = 0x3A;
    static constexpr uint8_t powerSystemCommand = 0x03;
    static constexpr uint8_t powerStandbyFirst = 0x02, powerStandbySecond = 0x00;
    static constexpr uint8_t powerWakeFirst = 0x7F, powerWakeSecond = 0x01;

    float getCurrentVolume() const override { return currentVolume.load(); }
    bool isSystemMuted() const override { return systemMute.load(); }
    bool isSystemDimmed() const override { return systemDim.load(); }
    bool isBassManagementBypassed() const override { return bassManagementBypass.load(); }
    bool isPotentiometerConnected() const override;
    int getActiveGroupNumber() const override;
    int getGroupCount() const override;
    float getPresetLevel (int which) const override;
    void setVolume (float level, bool fromRemote) override;
    void volumeUp() override;
    void volumeDown() override;
    void setMute (bool on, bool fromRemote) override;
    void setDim (bool on, bool fromRemote) override;
    void activateGroup (int number, bool fromRemote) override;

    float getVolume() const { return currentVolume.load(); }
    bool getMute() const { return systemMute.load(); }
    bool getDim() const { return systemDim.load(); }
    bool getBassManagementBypass() const { return bassManagementBypass.load(); }
    bool getCalibrationBypass() const { return calibrationBypass.load(); }
    bool getSystemStandby() const { return systemStandby.load(); }

    //==============================================================================
    // Queries

    /** A copy of the open setup's device list, taken under the state lock. */
    std::vector<KNetDevice*> copyDeviceList();

    bool isSetupLoaded() const { return setupLoaded.load(); }
    bool isReady() const { return ready.load(); }
    bool isSupervisionEnabled() const { return supervisionEnabled.load(); }
    bool isNetworkRefreshRequested() const { return networkChangedFlag.load(); }
    void requestNetworkRefresh() { networkChangedFlag = true; }

    juce::String getSetupPath() const;
    juce::String getSetupFileName() const;
    juce::String getSystemFolder() const;
    juce::String getSetupFilesFolder() const;
    juce::String getCalibrationFolder() const;
    juce::String getMicrophonesFolder() const;
    juce::String getVersionText() const;

    KNetAdapterNode* getAdapterNode() const { return adapterNode.get(); }
    kvnKNetEngine* getEngine() const { return engine.get(); }

    /** The open setup. Its lists are guarded by the state lock. */
    SystemSetup* getSetup() const { return setup.get(); }
    SpeakerGroup* getActiveGroup() const;

    bool getRoomFitCloud() const;
    void setRoomFitCloud (bool on);
    void getReferenceLevel (int& signal, int& target, float& calibrated) const;
    void setReferenceLevel (int signal, int target, float calibrated);

    /** The user's name as the platform gives it ("" when it cannot be read). */
    juce::String getWindowsUserName() const;

    /** -1 when the microphone level (plus 114 and the two offsets) is at most 24, 1 above 65,
        else 0. */
    int checkMicrophoneLevel() const;
    bool getMicrophoneLevels (int& level, int& peak) const;
    void getCaptureLevel (double& peak, double& mean) const;
    bool isCaptureLongEnough() const;

    PlatformInfo& getPlatform() const { return *services.platform; }
    juce::PropertiesFile* getUserSettings() const { return services.userSettings; }
    Sleeper& getSleeper() const { return *services.sleeper; }

    /** The account members (Part of the cloud work; read by the cloud clients). */
    juce::String getLoginState() const;
    juce::String getUserName() const;
    juce::String getMicrophoneSerial() const;
    bool isLoggedIn() const { return loggedIn.load(); }
    bool getStayLoggedIn() const { return stayLoggedIn.load(); }
    void setStayLoggedIn (bool stay) { stayLoggedIn = stay; }

    /** The cloud roots initCloudUrls() made. */
    juce::String getServiceRoot() const;
    juce::String getRoomCalibrationRoot() const;
    juce::String getBackupRoot() const;
    juce::String getSupportRoot() const;
    juce::String getLoginRoot() const;
    juce::String getCommunityRoot() const;

    //==============================================================================
    // Controller thread and supervision (MainControllerSupervision.cpp)

    static constexpr int discoveryCycle = 5;         // discovery and reconciliation every fifth cycle
    static constexpr int adapterLostPauseMs = 500;   // after the network was reset for a lost adapter
    static constexpr int firstReconciledAddress = 2; // the device addresses reconciliation walks
    static constexpr int lastReconciledAddress = 124;

    /** One supervision cycle, under the state lock for the whole of it: the adapter lost or
        found, its ping and events, every fifth cycle discovery and reconciliation of the device
        list, then the network-wide state again after a change. Nothing while the controller is not
        ready, supervision is paused or a firmware update runs. */
    void supervise();

    /** What the thread does after each wait: supervise(), then the knob and the adapter's
        controls. Nothing while a firmware update runs. Tests call it in place of the thread. */
    void runCycle();

    /** The PowerMate knob's state taken once: rotation steps the level, else a long press toggles
        the bypass, else a press toggles mute. */
    void handleKnob();

    /** The adapter's pending controls taken once: a group step (posted to the message thread),
        then a level step or a mute toggle. */
    void handleAdapterEvents();

    /** The level moved by d dB within -130 to 0 dB and the level limit; nothing when it would not
        change or the level is outside that range. Feedback is posted, hardwareControlChanged sent. */
    void stepLevel (float d);

    /** Mute toggled as the knob and the adapter's mute control do it. */
    void toggleMute();

    /** The microphone's correction file (least form for now: nothing). */
    void checkMicrophoneFile() {}

    /** The supervision cycle counter (1 to 5 after a cycle; 0 after the fifth). */
    int getSupervisionCycle() const { return supervisionCycle.load(); }

    /** The ready flag: cleared while a setup is being replaced; no cycle acts while it is clear. */
    void setReady (bool isReady) { ready = isReady; }

    //==============================================================================
    // The nine change broadcasters, in this order.
    ControllerBroadcaster networkChanged;
    ControllerBroadcaster hardwareControlChanged;
    ControllerBroadcaster acousticSettingsChanged;
    ControllerBroadcaster groupChanged;
    ControllerBroadcaster volumeChanged;
    ControllerBroadcaster muteChanged;
    ControllerBroadcaster dimChanged;
    ControllerBroadcaster spareChanged; // views register with it; nothing sends it
    ControllerBroadcaster bassBypassChanged;

    /** The state lock (guards the lists, the level and the shared transaction). */
    StateLock stateLock;

private:
    /** Sends [FF 2D b] and [FF 3D 00 b] on the shared transaction; the caller holds the state lock. */
    void sendBassBypassFramesLocked (bool bypass);

    void sendPowerFrameLocked (uint8_t value);
    void withMidi (void (MidiFeedback::*operation)());
    void sendVolumeAndPresetFeedback();
    void clearSystemAudioState();
    void replaceSetup (std::unique_ptr<SystemSetup> replacement);
    void stopControllerThread();
    juce::File applicationFolder() const;

    // Controller thread and supervision (MainControllerSupervision.cpp)
    bool reconnectAdapterLocked();
    void markOfflineLocked (KNetDevice& device);
    void markTkChannelsLocked (const KNetDevice& subwoofer, int address, bool online);
    bool reconcileAddressesLocked();
    void resendNetworkStateLocked();
    void pauseCycle (int ms);
    void postToMessageThread (std::function<void()> work);
    void stepGroup (int step);
    // Messages posted to the message thread run only while this is set (cleared first when the
    // controller goes), so a late message never reaches a deleted controller.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    Services services;
    std::atomic<MidiFeedback*> midi{nullptr};

    std::unique_ptr<kvnKNetEngine> engine;
    std::unique_ptr<KNetTransaction> transaction; // the shared one, filled and sent under stateLock
    std::unique_ptr<KNetAdapterNode> adapterNode;
    std::unique_ptr<SystemSetup> setup;

    std::atomic<bool> ready{false};
    std::atomic<bool> supervisionEnabled{false};
    std::atomic<bool> networkChangedFlag{false};
    std::atomic<bool> adapterWasOnline{false};
    std::atomic<bool> setupLoaded{false};
    std::atomic<int> supervisionCycle{0};
    std::atomic<bool> listening{false};

    // The system audio state.
    std::atomic<float> currentVolume{offLevelDb};
    std::atomic<bool> systemMute{false};
    std::atomic<bool> systemDim{false};
    std::atomic<bool> bassManagementBypass{false};
    std::atomic<bool> calibrationBypass{false};
    std::atomic<bool> systemStandby{false};

    KNetDevice* selectedMainDevice = nullptr;
    KNetDevice* selectedPartnerDevice = nullptr;

    mutable juce::CriticalSection textLock; // the texts below, replaced whole from any thread
    juce::String versionText;
    juce::String setupPath;
    juce::StringArray recentFiles;
    juce::String systemFolder, setupFilesFolder, calibrationFolder;
    juce::String productionHostRoot, testHostRoot, serviceRoot, roomCalibrationRoot, backupRoot, supportRoot, loginRoot,
        communityRoot;
    juce::String loginState{"nonlogged"}, loginId, userId, userName, emailAddress, microphoneSerial;
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> stayLoggedIn{false};

    static std::atomic<MainController*> instance;

    JUCE_DECLARE_NON_COPYABLE (MainController)
};

/** The path-separator text every setup, data-folder, recent-file and calibration path is joined
    with: the platform's. */
juce::String pathSeparator();
