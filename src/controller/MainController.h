#pragma once

#include "cloud/CloudServiceUrls.h"
#include "cloud/CloudTimeouts.h"
#include "controller/ControllerBroadcaster.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MonitorControl.h"
#include "setup/KnobReader.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AcousticEditing;
class AudioState;
class CalibrationService;
class CloudService;
class DeviceOperations;
class DeviceSequenceSink;
class FirmwareOperation;
class GroupOperations;
class GroupSettingsOperations;
class HidTransport;
class HttpClient;
class KNetAdapterNode;
class KNetDevice;
class LayoutOperations;
class MidiFeedback;
class PlatformInfo;
class SetupDocument;
class SnapshotHandover;
class Sleeper;
class SpeakerGroup;
class Supervision;
class SystemSetup;
class kvnKNetEngine;
class Clock;
struct ControllerSnapshot;
struct ControllerContext;
namespace ResponseReaders
{
struct Readout;
}

/** The one object that owns the live loudspeaker system, and its face: the network engine with
    its USB link, the adapter as node 1, the open setup, the shared transaction, its owner and
    the nine change broadcasters, with the operations of the system as one-line forwarders to the
    services that do the work:

    - AudioState: level, mute, dim, the bypasses, standby, their frames and the remote feedback;
    - Supervision: the controller thread's cycle and its command queue, the knob and adapter events;
    - SetupDocument: reading, writing, replacing and making setups, recent files, folders, imports;
    - CloudService: the service addresses, the account, the microphone files;
    - CalibrationService: measurement, job files, results import, pairs, the calibration folder;
    - DeviceOperations: storing, factory reset, the Stored-switch count, replacement, firmware;
    - GroupOperations: group activation, stepping, adding, deleting, duplicating, renaming;
    - LayoutOperations: the layout page's identification noise, drops, reset and confirmation;
    - GroupSettingsOperations: the group settings page's and the group summary's changes.

    A page includes the service it uses and reaches it here (getAudio(), ...). Bus sequences with
    pauses (group activation, the bypasses, standby, a new layout, a new or read setup) run on the
    controller thread: called from another thread they are queued there and return at once; the
    views learn the outcome from the broadcasters (or a completion, see runOnControllerThread).

    It is the controller thread "mainController" and listens to the adapter's wired volume
    potentiometer. The application creates it, calls initialise() once, and deletes it at shutdown;
    everything else reaches it through getInstance(). */
class MainController : public juce::Thread,
                       public juce::ChangeListener,
                       public MonitorControl,
                       public ControllerBroadcasters
{
public:
    /** What the controller is given where the program is put together. */
    struct Services
    {
        std::shared_ptr<HidTransport> adapterTransport; // the KNet adapter (hidapi or the simulator)
        KnobReader::Factory makeKnob;                   // the PowerMate knob's reader (hidapi or the simulator)
        Sleeper* sleeper = nullptr;                     // nullptr: the real one
        PlatformInfo* platform = nullptr;               // folder roots and the user's name
        const Clock* clock = nullptr;                   // nullptr: the real one (setup stamps)
        juce::File logFile;                             // the program's log, packed into setup archives
        juce::PropertiesFile* userSettings = nullptr;   // "lastUsedSetup", "LoginID"; may be null
        bool startThread = true;                        // false: tests drive the controller themselves
        bool startLinkThread = true;                    // false: the USB link is opened once, not retried
        juce::String productionHostRoot{"http://127.0.0.1:8080/"}; // cloud host roots (scheme, host, "/")
        juce::String testHostRoot{"http://127.0.0.1:8081/"};
        juce::String geolocationRoot{CloudServiceUrls::defaultGeolocationRoot}; // its reply at + "json/"
        HttpClient* http = nullptr;  // nullptr: the controller's own CurlHttpClient
        CloudTimeouts cloudTimeouts; // tests shorten them
    };

    static constexpr int startupPauseMs = 500;          // on the controller thread, before the network is started
    static constexpr int stopTimeoutMs = 10000;         // generous: the cycle's wait ends at once on a stop
    static constexpr float offLevelDb = -130.0f;        // the requested level "off"
    static constexpr int microphoneLevelOffsetDb = 114; // dBFS to the level the calibration pages show
    static constexpr int microphoneTooLow = 24;         // checkMicrophoneLevel: x at or below: -1
    static constexpr int microphoneTooHigh = 65;        // above: 1
    static constexpr int longCaptureSamples = 200000;

    explicit MainController (Services services);
    ~MainController() override;

    /** The one controller, or nullptr before it is made and after it is deleted. */
    static MainController* getInstance() { return instance.load(); }

    /** The start-up work (message thread, once, without a pause): the engine, the adapter node,
        the folders, the cloud paths and login state; then the thread, which begins with the
        start-up pause and asks the adapter who it is. The last used setup is read on a worker (it
        may lie on a share that answers slowly): once it has come back, on the message thread, it
        is put in place (or a new setup made) and whenStartupSetupRead's actions run. */
    void initialise (const juce::String& versionText);

    /** Runs `then` on the message thread once the start-up's read of the last used setup has
        come back and the setup-loaded flag and the read's damage tell its outcome (a new setup
        queued when it did not read); at once when it has; also when a setup the user chose while
        it ran was put in place first (wasStartupSetupReplaced). Never during a quit that stopped
        the read. */
    void whenStartupSetupRead (std::function<void()> then);

    /** True once the start-up's read of the last used setup has come back. */
    bool hasStartupSetupRead() const { return startupSetupRead; }

    /** True when the start-up's read opened nothing because a setup the user chose meanwhile was
        put in place first (the setup-loaded flag and the damage are that read's). */
    bool wasStartupSetupReplaced() const { return startupSetupReplaced; }

    /** The controller thread (Supervision::runControllerLoop). */
    void run() override;

    /** Stops the controller thread (shutdown): the command that runs ends at its next step and
        the commands that wait are dropped. From then on the calling thread is the setup's only
        user: what is posted after runs there, by runWaitingCommands(). */
    void stop();

    /** Once the controller thread has stopped: runs the commands posted since on the calling
        thread (an editor's undo as its window goes, the standby of the shutdown). The number run. */
    int runWaitingCommands();

    /** Once the controller thread has stopped: the group asked for last, whose activation the
        stop dropped, is the one the setup names (nothing sent). */
    void nameAskedGroup();

    /** The adapter's potentiometer level: applied within the limit, then volumeChanged. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The MIDI handler, once it exists (nullptr: no feedback). */
    void setMidiFeedback (MidiFeedback* feedback);

    /** Closes every extra window the pages opened, at every group activation (the application's). */
    void setCloseExtraWindows (std::function<void()> hook);

    /** Runs the work on the controller thread between two cycles (now when called there); `done`
        runs on the message thread afterwards. Pages post their own bus sequences this way. */
    void runOnControllerThread (std::function<void()> work, std::function<void()> done = {});

    /** Asks the adapter, on the controller thread, for the serial of the microphone plugged into
        it (one request); the next snapshot carries the answer. */
    void requestMicrophoneSerial();

    /** The calibration pages' read of the microphone serial: the adapter is asked on the
        controller thread ("000000" when it does not answer) and the serial is stored in the active
        group ("0" and "1" as the generic serials "000000" and "000001"); `done` gets the serial as
        read on the message thread. */
    void readMicrophoneSerial (std::function<void (const juce::String& serial)> done);

    /** Writes the serial (six characters, else nothing) into the adapter on the controller
        thread: queued, never sent from the caller's thread. */
    void writeMicrophoneSerial (const juce::String& serial);

    //==============================================================================
    // The services
    AudioState& getAudio() { return *audio; }
    Supervision& getSupervision() { return *supervision; }
    SetupDocument& getDocument() { return *document; }
    CloudService& getCloud() { return *cloud; }
    CalibrationService& getCalibration() { return *calibration; }
    DeviceOperations& getDevices() { return *devices; }
    AcousticEditing& getAcoustics() { return *acoustics; }
    GroupOperations& getGroups() { return *groups; }
    GroupSettingsOperations& getGroupSettings() { return *groupSettings; }
    LayoutOperations& getLayout() { return *layout; }
    FirmwareOperation& getFirmware() { return *firmware; }
    ControllerBroadcasters& getBroadcasters() { return *this; }

    /** Sent after commands queued for the controller thread ran (the snapshot's publisher). */
    juce::ChangeBroadcaster& getCommandsRanBroadcaster();

    //==============================================================================
    // Setups (SetupDocument)
    /** Reads the last used setup again with the file read on a worker; `done` is told whether it
        read, on the message thread (SetupDocument::loadLastUsedSetupOn). Returns at once. */
    void loadLastUsedSetupAsync (std::function<void (bool read)> done);
    void newSetup();
    juce::String loadLastUsedSetupPath();
    bool ReadSetup (const juce::String& path);

    /** ReadSetup with the file read on a worker; `done` is given its result on the message thread
        (SetupDocument::readSetupFileOn). Returns at once. */
    void readSetupAsync (const juce::String& path, std::function<void (bool read)> done);
    bool WriteSetup (const juce::String& path, bool duplicateDataFolder);

    /** The user's own save (File > Save, Save As): also a setup read in part from a damaged file
        is written over it, its original kept beside it (SetupFiles::saveByUser). */
    bool saveSetup (const juce::String& path, bool duplicateDataFolder);

    /** What the last setup read found damaged, a line each (SetupFiles::getReadDamage). */
    juce::StringArray getSetupReadDamage() const;

    /** The template setup copied and read with the copy and its read on a worker, as
        readSetupAsync (SetupDocument::importTemplateOn). */
    void importTemplateSetupAsync (std::function<void (bool read)> done);
    bool hasTemplateSetup() const;
    bool importOldVersionSetup (const juce::String& path);

    /** importOldVersionSetup with the file read on a worker, as readSetupAsync. */
    void importOldVersionSetupAsync (const juce::String& path, std::function<void (bool read)> done);
    bool zipSetupToDesktop (const juce::String& target, const std::function<bool()>& stopped = {});
    void createApplicationFolders();
    void createApplicationFoldersAgain();
    juce::StringArray getRecentFiles() const;
    juce::File getActiveGroupDataFolder() const;
    bool isSetupLoaded() const;
    juce::String getSetupPath() const;
    juce::String getSetupFileName() const;
    juce::String getSystemFolder() const;
    juce::String getSetupFilesFolder() const;
    juce::String getCalibrationFolder() const;
    juce::String getVersionText() const;
    bool getRoomFitCloud() const;
    void setRoomFitCloud (bool on);
    void getReferenceLevel (int& signal, int& target, float& calibrated) const;
    void setReferenceLevel (int signal, int target, float calibrated);

    // The calibration folder (CalibrationService)
    void CopyRoomFitFiles(); ///< on the setup's owner (a page: copyRoomFitFiles)
    /** CopyRoomFitFiles as the owner's work; `done` on the message thread after it. */
    void copyRoomFitFiles (std::function<void()> done);
    bool isRoomOptInstalled() const;
    void deleteMeasurementFiles();
    void deleteCalibrationFiles();
    static bool copyFile (const juce::File& from, const juce::File& to);
    static bool copyFileWithExtension (const juce::File& fromFolder, const juce::File& toFolder,
                                       const juce::String& wildcard);
    static bool deleteFilesWithExtension (const juce::File& folder, const juce::String& wildcard);
    static bool createDirectoryIfMissing (const juce::File& path);

    //==============================================================================
    // Cloud (CloudService)
    void initCloudUrls();
    void updateLoginState (const std::atomic<bool>* cancel = nullptr);
    juce::String getUserLoginInfo (const juce::String& loginId);
    juce::String insertNonLoggedUser (const juce::String& userName);
    juce::String openCloudSetup();
    bool checkCloudServer (const std::atomic<bool>* cancel = nullptr);
    juce::String locateMicrophoneFile (const juce::String& mode, const juce::String& serial,
                                       const std::atomic<bool>* cancel = nullptr);
    void checkMicrophoneFile (const juce::String& serial);
    juce::String getLoginState() const;
    bool getStayLoggedIn() const;
    bool isLoggedIn() const;
    juce::String getUserName() const;
    juce::String getRoomCalibrationRoot() const;
    HttpClient& getHttpClient() const;
    juce::String getWindowsUserName() const;

    //==============================================================================
    // Measurement, calibration results and pairs (CalibrationService)
    bool setCaptureFileName (const juce::String& name);
    bool startMeasurement (float levelDb, KNetDevice* device, bool flat);
    bool startWooferSystemMeasurement (float levelDb, KNetDevice* wooferExtension, bool driver1, bool driver2,
                                       bool driver3);
    void addMeasurementToJob (KNetDevice* device, int position, double sweepLevelDb, bool useJson);
    void alignSymmetricPairDelays (float toleranceMs);
    bool writeRoomOptInput (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb);
    bool writeRoomFitRequest (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb);
    int applyRoomFitResults();
    void applyCalibrationResults (const juce::File& resultFile);
    void alignCalibrationDelays();
    bool writeRoomFitLevels();
    ResponseReaders::Readout readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder);
    ResponseReaders::Readout readRoomFitText (KNetDevice* device, juce::String& progressText,
                                              bool fromCalibrationFolder);
    /** The optimiser's interim result ("roomfit.txt" in the calibration folder) and its progress
        line, read on the controller thread after what waits there; `done` gets them on the
        message thread (never once the controller is gone). */
    void readInterimRoomFit (
        std::function<void (const ResponseReaders::Readout& readout, const juce::String& progressText)> done);
    bool writeBassWeldConfig();
    int readBassWeldResults();
    /** The pair selections of the calibration pages, posted to the controller thread; `done` (on
        the message thread) is told whether the device was taken. */
    void selectWooferSystemPair (const juce::String& serial, std::function<void (bool accepted)> done = {});
    void selectPhaseAlignmentPair (const juce::String& serial, std::function<void (bool accepted)> done = {});
    bool prepareDevicesForNewLayout();

    //==============================================================================
    // The system audio state (AudioState)
    void applyVolume (float level);
    void setBassManagementBypass (bool on, bool fromRemote) override;
    void setCalibrationBypass (bool on);
    void setSystemStandby (bool standby);
    bool standbyIfAutomaticShutDown();
    bool wakeIfAutomaticPowerUp();
    float getVolume() const;
    bool getMute() const;
    bool getDim() const;
    bool getBassManagementBypass() const;
    bool getCalibrationBypass() const;

    // MonitorControl
    float getCurrentVolume() const override;
    bool isSystemMuted() const override;
    bool isSystemDimmed() const override;
    bool isBassManagementBypassed() const override;
    bool isPotentiometerConnected() const override;
    int getActiveGroupNumber() const override;
    int getGroupCount() const override;
    float getPresetLevel (int which) const override;
    void setVolume (float level, bool fromRemote) override;
    void volumeUp() override;
    void volumeDown() override;
    void setMute (bool on, bool fromRemote) override;
    void setDim (bool on, bool fromRemote) override;

    /** The same changes, with `done` run on the message thread once the controller thread made
        them (the snapshot then holds them): a page reads its change back there. */
    void setVolume (float level, bool fromRemote, std::function<void()> done);
    void setMute (bool on, bool fromRemote, std::function<void()> done);
    void setDim (bool on, bool fromRemote, std::function<void()> done);

    bool getSystemStandby() const;

    //==============================================================================
    // What the menu bar changes of the open setup (SetupDocument), made by the controller thread;
    // the menu reads them from the snapshot (ControllerSnapshot::controls).
    void setAutomaticPowerUp (bool on);
    void setAutomaticShutDown (bool on);
    void setKnobEnabled (bool on);
    void setLedState (int ledOff);
    void setLevelLimit (float dB, std::function<void (float stored)> done = {});
    void setPresetLevel (int which, float dB, std::function<void()> done = {});

    //==============================================================================
    // Groups (GroupOperations)
    void activateGroup (int number, bool fromRemote) override;
    /** The group asked for last while its activation waits or runs; otherwise the active one. */
    int getAskedGroupNumber() const;
    void activatePreviousGroup();
    void activateNextGroup();
    void resendAllDeviceSettings();
    void addGroup();
    void deleteActiveGroup (std::function<void()> done = {});
    void duplicateActiveGroup (std::function<void()> done = {});
    int RenameGroup (juce::String& newName); ///< on the setup's owner (a page: renameActiveGroup)
    /** RenameGroup as the owner's work; `done` (may the group take the name, the name to show)
        on the message thread after it. */
    void renameActiveGroup (const juce::String& newName,
                            std::function<void (bool accepted, const juce::String& name)> done);
    void relabelDevices();

    //==============================================================================
    // Devices (DeviceOperations)
    bool factoryResetGroupDevices();
    bool replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice);
    /** The record of this serial text, or nullptr: for the controller's own jobs, which use it
        as the setup's owner. A page names a device by its serial text and reads its snapshot. */
    KNetDevice* findDeviceBySerialText (const juce::String& serial);

    /** Whether the open setup holds a device of this serial text: for a caller that is not the
        setup's owner while the controller thread runs, as the newest snapshot it handed over says
        (ControllerContext::viewedSnapshot); otherwise read by the caller. */
    bool hasDevice (const juce::String& serial);

    /** Runs the action with the device of this serial text and the open setup, by the setup's
        owner: on the calling thread when it owns the setup (the controller thread, or a turn),
        in a turn of its own on the message thread while no controller thread runs; a worker's is
        run by the controller thread while it waits (runOnBus: a stopped job's question still
        waiting is given up). False, nothing run, when the setup holds no such device or the
        question was given up. The action keeps no pointer past its return; it only reads and
        names (a change that sends goes through changeDevice()). */
    bool withDevice (const juce::String& serial, const std::function<void (KNetDevice&, SystemSetup&)>& action);

    /** A dialog's change of the device of this serial text that sends requests: made at once by
        the caller while no controller thread runs and nothing waits for it, otherwise handed to
        the controller thread, so the message thread neither waits for a cycle nor sends
        (ControllerContext::changeSetup). Nothing is run when the device is gone by then. `done`
        runs on the message thread after it (at once when it was made at once); the dialog reads
        the device back there. The action keeps no pointer past its return. Message thread. */
    void changeDevice (const juce::String& serial, std::function<void (KNetDevice&, SystemSetup&)> action,
                       std::function<void()> done = {});

    /** changeDevice() for a page's change of the open setup as a whole; nothing without one. */
    void changeSetup (std::function<void (SystemSetup&)> action, std::function<void()> done = {});

    //==============================================================================
    // The cells' changes by serial text (GroupOperations), made by the controller thread
    void soloDevice (const juce::String& serial, bool exclusive, std::function<void()> done = {});
    void muteDevice (const juce::String& serial, bool exclusive, std::function<void()> done = {});
    void setDeviceLayoutState (const juce::String& serial, const juce::String& state);
    void clearSoloMute (std::function<void()> done = {});
    void setReferenceLevelActive (bool on, std::function<void()> done = {});

    /** What the pages show, made in one go in a turn of the setup's owner (ControllerSnapshot,
        SnapshotPublisher). */
    ControllerSnapshot makeSnapshot();

    /** What a page reads when it asks now: for a caller that is not the setup's owner while the
        controller thread runs, the newest snapshot that thread handed over (never taking the state
        lock: ControllerContext::viewedSnapshot); otherwise, or before the first hand-over, one
        made now (makeSnapshot). */
    std::shared_ptr<const ControllerSnapshot> latestSnapshot();

    /** The system audio state as makeSnapshot() reads it (atomics: no lock). */
    ControllerSnapshot::Audio makeAudioSnapshot() const;

    /** The snapshots the controller thread makes and hands to the message thread. */
    SnapshotHandover& getSnapshotHandover();

    /** While the controller thread runs, the newest snapshot it handed over (nullptr before its
        first); nullptr while none runs (whoever reads the setup then makes it itself). */
    std::shared_ptr<const ControllerSnapshot> getHandedOverSnapshot();

    //==============================================================================
    // Supervision and queries
    void supervise();
    std::vector<KNetDevice*> copyDeviceList();
    bool isReady() const;
    bool isSupervisionEnabled() const;
    bool isNetworkRefreshRequested() const;
    void requestNetworkRefresh();
    KNetAdapterNode* getAdapterNode() const;
    kvnKNetEngine* getEngine() const;
    SpeakerGroup* getActiveGroup() const;
    PlatformInfo& getPlatform() const { return *services.platform; }
    juce::PropertiesFile* getUserSettings() const { return services.userSettings; }

    /** -1 when the microphone level (plus 114 and the two offsets) is at most 24, 1 above 65,
        else 0. */
    int checkMicrophoneLevel() const;
    bool getMicrophoneLevels (int& level, int& peak) const;
    void getCaptureLevel (double& peak, double& mean) const;
    bool isCaptureLongEnough() const;

private:
    /** The work on the message thread, or as runOnBus runs it for any other thread. */
    void byOwner (const juce::String& name, const std::function<void()>& work);

    friend class ControllerInternals;
    friend class ControllerMeasurementTarget;
    friend class ControllerReferenceLevelTarget;

    /** Runs the action with the open setup by its owner, as withDevice does; false without a setup. For the
        controller's own measurement targets only: a page reads its snapshot and posts its changes
        (changeSetup). */
    bool withSetup (const std::function<void (SystemSetup&)>& action);

    void startControllerThread();
    void stopControllerThread();
    void startNetwork();

    /** The start-up's read of the last used setup has come back (message thread); replaced: a
        setup read later was put in place first, and the start's read opened nothing. */
    void startupSetupReadEnded (bool replaced);

    Services services;
    juce::PropertySet fallbackSettings; // when no user settings file is given (tools, some tests)
    std::unique_ptr<HttpClient> ownHttp;
    std::unique_ptr<ControllerContext> context;
    std::unique_ptr<AudioState> audio;
    std::unique_ptr<CloudService> cloud;
    std::unique_ptr<Supervision> supervision;
    std::unique_ptr<SetupDocument> document;
    std::unique_ptr<GroupOperations> groups;
    std::unique_ptr<CalibrationService> calibration;
    std::unique_ptr<DeviceOperations> devices;
    std::unique_ptr<AcousticEditing> acoustics;
    std::unique_ptr<LayoutOperations> layout;
    std::unique_ptr<GroupSettingsOperations> groupSettings;
    std::unique_ptr<FirmwareOperation> firmware;
    std::atomic<bool> listening{false};
    bool startupSetupRead = false;                       // message thread
    bool startupSetupReplaced = false;                   // message thread
    std::vector<std::function<void()>> afterStartupRead; // whenStartupSetupRead's, until then

    static std::atomic<MainController*> instance;

    JUCE_DECLARE_NON_COPYABLE (MainController)
};

/** The path-separator text every setup, data-folder, recent-file and calibration path is joined
    with: the platform's. */
juce::String pathSeparator();
