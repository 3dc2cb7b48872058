#pragma once

#include "calibration/ResponseReaders.h"
#include "cloud/CloudAccount.h"
#include "cloud/HttpClient.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/ControllerBroadcaster.h"
#include "controller/DeviceSequenceRunner.h"
#include "controller/MidiFeedback.h"
#include "controller/MonitorControl.h"
#include "controller/StateLock.h"
#include "controller/SystemSetup.h"
#include "network/HidTransport.h"
#include "network/KNetAdapterNode.h"
#include "network/KNetTransaction.h"
#include "network/kvnKNetEngine.h"
#include "platform/Clock.h"
#include "platform/PlatformInfo.h"
#include "platform/Sleeper.h"
#include "setup/ApplicationFolders.h"
#include "setup/CalibrationFolder.h"
#include "setup/OldVersionSetup.h"
#include "setup/RecentFiles.h"
#include "setup/SetupArchive.h"
#include "setup/SetupFiles.h"
#include "setup/SetupSwap.h"
#include "setup/TemplateSetup.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct ControllerSnapshot;
struct JobHeader;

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
class MainController : public juce::Thread, public juce::ChangeListener, public MonitorControl, private SetupSwap
{
public:
    /** What the controller is given where the program is put together. */
    struct Services
    {
        std::shared_ptr<HidTransport> adapterTransport;            // the KNet adapter (hidapi or the simulator)
        std::shared_ptr<HidTransport> knobTransport;               // the PowerMate knob (hidapi or the simulator)
        Sleeper* sleeper = nullptr;                                // nullptr: the real one
        PlatformInfo* platform = nullptr;                          // folder roots and the user's name
        const Clock* clock = nullptr;                              // nullptr: the real one (setup stamps)
        juce::File logFile;                                        // the program's log, packed into setup archives
        juce::PropertiesFile* userSettings = nullptr;              // "lastUsedSetup", "LoginID"; may be null
        bool startThread = true;                                   // false: tests drive the controller themselves
        bool startLinkThread = true;                               // false: the USB link is opened once, not retried
        juce::String productionHostRoot{"http://127.0.0.1:8080/"}; // cloud host roots (scheme, host, "/")
        juce::String testHostRoot{"http://127.0.0.1:8081/"};
        juce::String geolocationRoot{CloudServiceUrls::defaultGeolocationRoot}; // its reply at + "json/"
        HttpClient* http = nullptr;  // nullptr: the controller's own JuceHttpClient
        CloudTimeouts cloudTimeouts; // tests shorten them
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

    /** Reads a setup file into a fresh setup and puts it in place of the open one; a file that
        does not read leaves the open setup, its path and the recent list as they were. */
    bool ReadSetup (const juce::String& path);

    /** Writes the open setup to the path (its data folder beside it) through a temporary file;
        nothing while the path is "" (no setup file yet; true then). False, the previous file
        intact, when the save failed. */
    bool WriteSetup (const juce::String& path, bool duplicateDataFolder);

    //==============================================================================
    // Setup files and the application folders (owned here, made by initialise)

    SetupFiles& getSetupFiles() { return *setupFiles; }
    ApplicationFolders& getFolders() { return *folders; }
    RecentFiles& getRecentFileList() { return *recent; }
    CalibrationFolder& getCalibrationFiles() { return *calibrationFiles; }
    bool importTemplateSetup();
    bool hasTemplateSetup() const;
    bool importOldVersionSetup (const juce::String& path);
    bool zipSetupToDesktop (const juce::String& target);
    void CopyRoomFitFiles();
    bool isRoomOptInstalled() const;
    void deleteMeasurementFiles();
    void deleteCalibrationFiles();
    static bool copyFile (const juce::File& from, const juce::File& to);
    static bool copyFileWithExtension (const juce::File& fromFolder, const juce::File& toFolder,
                                       const juce::String& wildcard);
    static bool deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard);
    static bool createDirectoryIfMissing (const juce::File& path);
    juce::File getActiveGroupDataFolder() const;

    /** The application folders below the user's documents ("Korvan"/"ORV4" with "DSP",
        "DSP"/"Microphones", "System" and "Setup Files"). */
    void createApplicationFolders();
    void createApplicationFoldersAgain() { createApplicationFolders(); }

    /** The ten recent-file texts from "recentfileslist.txt" (read bounded; missing lines ""). */
    void loadRecentFiles();
    juce::StringArray getRecentFiles() const;

    //==============================================================================
    // Cloud account and microphone (MainControllerCloud.cpp): the controller owns the HTTP client,
    // the account and the microphone files and forwards to them; none of these takes the state lock.

    /** Builds the cloud service roots from the host roots given in the services, makes the account
        and the microphone files on them, and sets the stay-logged-in flag. Start-up, once. */
    void initCloudUrls();

    /** Rebuilds the account state from the stored "LoginID" and the service's answers. */
    void updateLoginState();
    juce::String getUserLoginInfo (const juce::String& loginId);
    juce::String insertNonLoggedUser (const juce::String& userName);
    juce::String openCloudSetup();
    bool checkCloudServer();

    /** Status word of the lookup of the microphone's correction file ("local" or "cloud"); sets the
        kept microphone serial. "NoValue" before initCloudUrls. */
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial);

    /** The adapter node's first microphone offset from the local correction file, when there is one. */
    void checkMicrophoneFile (const juce::String& serial);

    /** The account members the cloud clients send (copies; "" before the first refresh). */
    CloudAccountState getAccountState() const;
    bool isLoggedIn() const;
    juce::String getLoginState() const;
    juce::String getLoginId() const;
    juce::String getUserId() const;
    juce::String getUserName() const;
    juce::String getEmailAddress() const;
    bool getStayLoggedIn() const;
    void setStayLoggedIn (bool stay);
    juce::String getMicrophoneSerial() const;

    /** The cloud roots initCloudUrls() made ("" before). */
    CloudServiceUrls getCloudUrls() const;
    juce::String getServiceRoot() const { return getCloudUrls().serviceRoot; }
    juce::String getRoomCalibrationRoot() const { return getCloudUrls().roomCalibrationRoot; }
    juce::String getBackupRoot() const { return getCloudUrls().backupRoot; }
    juce::String getSupportRoot() const { return getCloudUrls().supportRoot; }
    juce::String getLoginRoot() const { return getCloudUrls().loginRoot; }
    juce::String getCommunityRoot() const { return getCloudUrls().communityRoot; }

    HttpClient& getHttpClient() const { return *http; }

    /** The microphone files; nullptr before initCloudUrls. */
    MicrophoneFiles* getMicrophoneFiles() const { return microphoneFiles.get(); }

    //==============================================================================
    // Measurement recording (MainControllerMeasurement.cpp). The calibration pages call these on
    // their measurement worker thread; list walks use copyDeviceList(), and no lock is held while a
    // request goes out.

    static constexpr int measurementSettleMs = 100;          // after the network is silenced, before the device
    static constexpr float symmetricPairToleranceMs = 0.27f; // result imports: pair delays this close become one

    /** The adapter records the next measurement into the calibration folder under this name. False
        (nothing changed, a line logged) for an empty name or one with a path separator or "..". */
    bool setCaptureFileName (const juce::String& name);

    /** One room-calibration (or main-monitor) recording of the device with the rest of the system
        silent and supervision paused: -130 dB, 100 ms, the device's input off (not stored), its
        measurement at the level, -130 dB again; one retry when the model refused. False for no
        device, no model, a level that is not finite (nothing sent) or two refusals. */
    bool startMeasurement (float levelDb, KNetDevice* device, bool flat);

    /** One woofer-system recording of a woofer extension: its level (cut toward zero) kept by serial
        text, the group's bass-extension settings and its main monitor's level, delay and upper high
        shelf given to it, a refresh broadcast, then its measurement with the three driver flags (one
        retry). False for no device, no model, a level that is not finite or two refusals. */
    bool startWooferSystemMeasurement (float levelDb, KNetDevice* wooferExtension, bool driver1, bool driver2,
                                       bool driver3);

    /** Enters an accepted measurement into the job file ("toroomfit.json" with useJson, else
        "roomopt.txt") with its mirror as partner when the group equalises symmetrically; marks the
        mirror. Nothing for a device without a model in the group. */
    void addMeasurementToJob (KNetDevice* device, int position, double sweepLevelDb, bool useJson);

    /** Mirrored pairs whose delays differ by at most the tolerance both take the smaller delay. */
    void alignSymmetricPairDelays (float toleranceMs);

    /** The job-file writers (partner: the device itself when it has none); false when nothing was
        written (see RoomCalibrationJobFiles). */
    bool writeRoomOptInput (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb);
    bool writeRoomFitRequest (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb);

    /** The level at which the woofer-system measurement of this device started (0 when none). */
    int getWooferSystemLevel (const juce::String& serialText) const;
    std::map<juce::String, int> getWooferSystemLevels() const;

    /** The device was written into a job file as the mirror of a measured device. */
    bool isSymmetricPairMeasured (const juce::String& serialText) const;

    bool getMeasurementFlat() const { return measurementFlat.load(); }
    bool getMeasurementFullBand() const { return measurementFullBand.load(); }

    /** True when other is the mirror of the placed device: another device in the active group on
        the same ring, at cell 6 x ring - index, of exactly the same model. */
    static bool isMirrorOf (const KNetDevice& device, const KNetDevice& other);

    //==============================================================================
    // Calibration results import and the exchange files (MainControllerCalibration.cpp). On the
    // message thread after the workers ended (writeBassWeldConfig: the measurement worker); list
    // walks use copyDeviceList() and no lock is held while a request goes out.

    static constexpr float levelCeilingDb = 60.0f;              // writeRoomFitLevels: the start of the lowest level
    static constexpr int64_t maxCalibrationTextBytes = 1 << 20; // a per-device text result larger is not read

    /** Imports the per-device text results ("<serial>.txt"), marks the group calibrated, aligns
        delays and levels, writes "roomfit_levels.txt" and resends every calibrated device. 0. */
    int applyRoomFitResults();

    /** The same for the second cloud version's JSON result ("toorv.json"). */
    void applyCalibrationResults (const juce::File& resultFile);

    /** Latency-corrected delays: the farthest monitor at 0 ms, the others at their difference to
        it, subwoofers at 0 ms; the system delay kept within the headroom. */
    void alignCalibrationDelays();

    /** Subwoofer-group offsets, the quietest calibrated device at 0 dB and the others below it, and
        the levels file (a temporary file renamed into place; skipped with a log line when it cannot
        be written). True. */
    bool writeRoomFitLevels();

    /** The active group's calibration texts: who calibrated, and "Calibrated " with the date. */
    void markGroupCalibrated();

    /** A device the imports work on: a model in the group, not a digital interface nor a woofer
        extension. */
    static bool isCalibratedDevice (const KNetDevice& device);

    /** The response readers on the calibration folder or the active group's data folder. */
    ResponseReaders::Readout readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder);
    ResponseReaders::Readout readRoomFitText (KNetDevice* device, juce::String& progressText,
                                              bool fromCalibrationFolder);

    /** The woofer-system job "lowopt_config.txt" and its results (see WooferSystemExchange). */
    bool writeBassWeldConfig();
    int readBassWeldResults();

    //==============================================================================
    // Calibration pair selection and layout preparation (MainControllerPairs.cpp), message thread.
    // The two selection slots point into the open setup's list and are cleared whenever the setup
    // is replaced.

    static constexpr int newLayoutSilenceMs = 150; // after the level goes off, before the devices

    /** A click on the woofer-system page: pairs a woofer extension with one of the accepted main
        monitors. False (nothing sent) for any other device. */
    bool selectWooferSystemPair (KNetDevice* device);

    /** A click on the phase-alignment page: pairs a subwoofer with a monitor. False for no device or
        a woofer extension. */
    bool selectPhaseAlignmentPair (KNetDevice* device);

    /** Level off, then every device in the "layout" state with its input switched off (not stored).
        True. */
    bool prepareDevicesForNewLayout();

    KNetDevice* getSelectedMainDevice() const { return selectedMainDevice; }
    KNetDevice* getSelectedPartnerDevice() const { return selectedPartnerDevice; }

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

    float getVolume() const { return currentVolume.load(); }
    bool getMute() const { return systemMute.load(); }
    bool getDim() const { return systemDim.load(); }
    bool getBassManagementBypass() const { return bassManagementBypass.load(); }
    bool getCalibrationBypass() const { return calibrationBypass.load(); }
    bool getSystemStandby() const { return systemStandby.load(); }

    //==============================================================================
    // Remote controls (keyboard commands, MIDI)

    /** True when a placed subwoofer of the active group crosses over above full band (the open
        setup's rule, the one the main view's bypass button follows); false without a setup. Takes
        the state lock: the caller must not hold it. */
    bool isBassManagementActive();

    //==============================================================================
    // What the menu bar reads and changes of the open setup (MainControllerMenus.cpp). Message
    // thread; each takes the state lock itself, so the caller must not hold it.

    /** The open setup's values the menus show. */
    struct MenuSetupValues
    {
        int groups = 0;
        bool automaticPowerUp = true;
        bool automaticShutDown = false;
        bool knobEnabled = false;
        int ledOff = 0;
        float referenceLevelDb = -120.0f; // the active group's calibrated standard-loudness level
    };

    MenuSetupValues getMenuSetupValues();
    void setAutomaticPowerUp (bool on);
    void setAutomaticShutDown (bool on);

    /** "PowerMateKnopEnabled", with the knob's reader started or stopped. */
    void setKnobEnabled (bool on);

    /** "LEDOFF" and every device's LED mode, sent. */
    void setLedState (int ledOff);

    /** The level limit (0: none), kept within -60 to 0 dB; returns the limit as stored. */
    float setLevelLimit (float dB);

    /** Preset level 1 or 2 of the active group. */
    void setPresetLevel (int which, float dB);

    /** Every device of the active group back to "normal". */
    void clearSoloMute();

    //==============================================================================
    // Group operations (MainControllerGroups.cpp). Message thread; each takes the state lock
    // around its change of the group list, so no caller may hold it.

    static constexpr int groupSilenceMs = 150; // the network silent before the group's devices are bound

    /** Closes every extra window the pages opened; the application sets it (the core knows no
        windows). Called on the message thread at the start of every activation. Set it before the
        controller is used from other threads. */
    void setCloseExtraWindows (std::function<void()> hook) { closeExtraWindows = std::move (hook); }

    /** Makes group n (1-based) active: extra windows closed; the level off; under the state lock
        the network at -130 dB, a pause of groupSilenceMs, the devices bound to the group's models,
        every setting sent again and the devices muted as the group's "VolumeMute" says; then the
        requested level back. fromRemote: groupChanged; otherwise the MIDI group feedback. A number
        outside 1..getGroupCount() is logged and changes nothing. */
    void activateGroup (int number, bool fromRemote) override;

    /** activateGroup (active - 1 or active + 1, false), then groupChanged. */
    void activatePreviousGroup();
    void activateNextGroup();

    /** For every device: a refresh broadcast [FF 04], then its settings when it plays in the group. */
    void resendAllDeviceSettings();
    void resendAllDeviceSettingsLocked();

    /** SystemSetup::addGroup under the state lock (the menu's "Add"). */
    void addGroup();

    /** Deletes the active group and its data folder (a folder another group of the same name
        shares is kept); the next group, for the last one the previous, becomes the active number.
        Nothing with one group or none. Then networkChanged. */
    void deleteActiveGroup();

    /** Adds a copy of the active group with its calibration and copies its data folder to the new
        group's. Then networkChanged. */
    void duplicateActiveGroup();

    /** Prepares renaming the active group: its data folder is copied (never moved) to the new
        name's and the setup written. 0 when the caller may rename the group (also for the same
        name or without a setup file); -1, newName set back to the current name and a log line,
        when another group bears the name or it can name no data folder (GroupFolder::hasFolder). */
    int RenameGroup (juce::String& newName);

    /** Every device's placement label recomputed from its stored position, its group membership
        kept; then networkChanged. */
    void relabelDevices();

    //==============================================================================
    // What the pages show, and the changes their cells ask for by serial text
    // (MainControllerSnapshot.cpp, MainControllerCells.cpp). Message thread; each takes the state
    // lock itself, so no caller may hold it.

    /** What the pages show, made under the state lock (ControllerSnapshot, SnapshotPublisher). */
    ControllerSnapshot makeSnapshot();

    /** The setup's solo and mute operations on the device of this serial text, with the LED
        frames; nothing for a serial the setup does not hold. */
    void soloDevice (const juce::String& serial, bool exclusive);
    void muteDevice (const juce::String& serial, bool exclusive);

    /** The active group's "ReferenceLevelActive": its levels shown in dB SPL. */
    void setReferenceLevelActive (bool on);

    /** The device of this serial text, for a job that is handed it at once and runs while the
        setup stays (a firmware update); nullptr when the setup holds none. Pages name devices by
        serial and never keep this. */
    KNetDevice* findDeviceBySerialText (const juce::String& serial);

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

    //==============================================================================
    // Storing settings into the devices, factory reset and device replacement
    // (MainControllerDevices.cpp). The sequences take seconds: pages start them on the sequence
    // runner's worker thread (start...), which reports device (or group folder) i of n to the
    // sink and posts the result to the message thread.

    /** The list copied under the state lock, the store run without it (the caller must not hold
        it). The network master level stays at -130 dB; the page restores it. */
    bool storeSettingsToDevices (const SystemSetup::SequenceProgress& progress = {});

    /** Holding the state lock throughout: -130 dB, a refresh broadcast, the reset, then the master
        level through applyVolumeLocked (a muted or dimmed system stays so). */
    bool factoryResetGroupDevices (const SystemSetup::SequenceProgress& progress = {});

    /** The list copied under the state lock, counted without it. */
    int countStoredSwitchOff (const SystemSetup::SequenceProgress& progress = {});

    /** The same on the runner; false (nothing started) while another run is under way. The bool
        or count comes to `done` on the message thread. */
    bool startStoreSettings (DeviceSequenceSink* sink, std::function<void (bool)> done);
    bool startFactoryReset (DeviceSequenceSink* sink, std::function<void (bool)> done);
    bool startCountStoredSwitchOff (DeviceSequenceSink* sink, std::function<void (int)> done);

    /** The exchange of the two devices now (message thread, under the state lock), the file work
        of every group folder on the runner. False, nothing touched, when the exchange is refused
        or a run is under way. */
    bool startReplaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice, DeviceSequenceSink* sink,
                             std::function<void (bool)> done);

    DeviceSequenceRunner& getSequenceRunner() { return *sequenceRunner; }

    /** Lets a replacement unit take over an offline unit's place, settings and calibration files:
        the exchange under the state lock, then every group folder's files outside it (groups
        without a valid folder skipped with a log line). False, nothing touched, when refused. */
    bool replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice);

    /** The first device whose barcode is exactly the text; nullptr when none. Takes the state lock. */
    KNetDevice* findDeviceByBarcode (const juce::String& barcode);

    /** The local-calibration files of one group folder copied from the old serial's names to the
        new one's, by suffix in the order of replacementSuffixes(); missing ones skipped. */
    static void copyMeasurementFilesForReplacement (const juce::File& folder, const juce::String& oldSerial,
                                                    const juce::String& newSerial);

    /** The result file's first matching "uid" handed to the new serial (ReplacementResultFile), then
        the old serial's ".wav" and "_1.wav", "_2.wav" ... up to the first gap copied. */
    static void rewriteReplacementFiles (const juce::File& resultFile, const juce::File& folder,
                                         const juce::String& oldSerial, const juce::String& newSerial);

    /** ".tt", ".gra", ".wav", "_1.wav" ... ".txt": the files of a device in a group folder. */
    static const juce::StringArray& replacementSuffixes();
    static const juce::String resultFileName; // "toorv.json"

    //==============================================================================
    // The phase-alignment pair (MainControllerPhasePair.cpp): the setup's pair operations for the
    // phase worker, which holds stateLock around each call (asserted); the pauses of
    // playSyncTunePair are made under it.

    void soloSyncTunePair (int k);
    bool routeSyncTunePair();
    bool playSyncTunePair (int phase);
    bool setSyncTunePhase (int phase);

    /** For the page before it starts a run: takes the state lock itself. */
    bool isSyncTuneCalibrated();

    /** Forgets the pair and gives back a sensitivity routing left at 0: at the end of any run. */
    void clearSyncTunePair();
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

    /** The supervision cycle counter (1 to 5 after a cycle; 0 after the fifth). */
    int getSupervisionCycle() const { return supervisionCycle.load(); }

    /** The ready flag as a setup change sets it: no cycle acts while it is clear. */
    void setReadyFlag (bool isReady) { ready = isReady; }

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
    // SetupSwap: what reading a setup needs of the controller.
    void stopSupervision() override;
    void setReady (bool isReady) override { ready = isReady; }
    void swapIn (std::unique_ptr<SystemSetup> replacement) override;
    void resumeSupervision() override;
    void makeSetupServices();

    /** Sends [FF 2D b] and [FF 3D 00 b] on the shared transaction; the caller holds the state lock. */
    void sendBassBypassFramesLocked (bool bypass);

    void sendPowerFrameLocked (uint8_t value);
    void withMidi (void (MidiFeedback::*operation)());
    void sendVolumeAndPresetFeedback();
    void clearSystemAudioState();
    void replaceSetup (std::unique_ptr<SystemSetup> replacement);
    void stopControllerThread();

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

    // Group operations
    std::function<void()> closeExtraWindows;
    void closeExtraWindowsOnMessageThread();

    std::unique_ptr<kvnKNetEngine> engine;
    std::unique_ptr<KNetTransaction> transaction; // the shared one, filled and sent under stateLock
    std::unique_ptr<KNetAdapterNode> adapterNode;
    std::unique_ptr<SystemSetup> setup;

    std::unique_ptr<ApplicationFolders> folders;
    std::unique_ptr<RecentFiles> recent;
    std::unique_ptr<SetupFiles> setupFiles;
    std::unique_ptr<CalibrationFolder> calibrationFiles;
    std::unique_ptr<TemplateSetup> templateSetup;
    std::unique_ptr<OldVersionSetup> oldVersionSetup;
    std::unique_ptr<SetupArchive> setupArchive;
    std::unique_ptr<DeviceSequenceRunner> sequenceRunner{std::make_unique<DeviceSequenceRunner>()};
    juce::PropertySet fallbackSettings; // when no user settings file is given (tools, some tests)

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

    mutable juce::CriticalSection textLock; // the text below, replaced whole from any thread
    juce::String versionText;

    // Cloud account and microphone files (made once by initCloudUrls, at start-up).
    juce::String storedLoginId() const;
    std::unique_ptr<HttpClient> ownHttp;
    HttpClient* http = nullptr;
    std::unique_ptr<CloudAccount> cloudAccount;
    std::unique_ptr<MicrophoneFiles> microphoneFiles;

    // Measurement recording.
    void letSupervisionCycleEnd();
    JobHeader makeJobHeader() const;
    const Clock& clock() const;
    std::atomic<bool> measurementFlat{false};
    std::atomic<bool> measurementFullBand{false};
    mutable std::mutex wooferLevelsLock;
    std::map<juce::String, int> wooferSystemLevels; // by serial text

    static std::atomic<MainController*> instance;

    JUCE_DECLARE_NON_COPYABLE (MainController)
};

/** The path-separator text every setup, data-folder, recent-file and calibration path is joined
    with: the platform's. */
juce::String pathSeparator();
