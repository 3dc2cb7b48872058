#pragma once

#include "calibration/ResponseReaders.h"
#include "calibration/RoomCalibrationJobFiles.h"
#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "setup/CalibrationFolder.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CloudService;
class GroupOperations;
class SetupDocument;

/** Room and woofer-system calibration on the open setup: the measurement recordings (with the
    supervision paused), the optimisers' job files, the import of their results with the delay and
    level alignment, the response readers, the calibration folder's housekeeping, the selection of
    the woofer-system and phase-alignment pairs, the phase-alignment pair itself, and the
    preparation of the devices for a new layout.

    The calibration pages call the measurement operations on their worker thread and the others on
    the message thread after their workers ended. List walks use a copy of the device list; no lock
    is held while a request goes out. */
class CalibrationService
{
public:
    static constexpr int measurementSettleMs = 100;             // after the network is silenced, before the device
    static constexpr float symmetricPairToleranceMs = 0.27f;    // result imports: pair delays this close become one
    static constexpr float levelCeilingDb = 60.0f;              // writeRoomFitLevels: the start of the lowest level
    static constexpr int64_t maxCalibrationTextBytes = 1 << 20; // a per-device text result larger is not read
    static constexpr int newLayoutSilenceMs = 150;              // after the level goes off, before the devices

    CalibrationService (ControllerContext& context, AudioState& audio, SetupDocument& document, CloudService& cloud,
                        GroupOperations& groups);
    ~CalibrationService();

    /** The calibration folder's files on the document's folders (initialise, once). */
    void initialise();

    //==============================================================================
    // Measurement recording (CalibrationServiceMeasurement.cpp)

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

    /** True when other is the mirror of the placed device: another device in the active group on
        the same ring, at cell 6 x ring - index, of exactly the same model. */
    static bool isMirrorOf (const KNetDevice& device, const KNetDevice& other);

    //==============================================================================
    // Results import and the exchange files (CalibrationService.cpp)

    /** Imports the per-device text results ("<serial>.txt"), marks the group calibrated, aligns
        delays and levels, writes "roomfit_levels.txt" and resends every calibrated device. 0.
        By the setup's owner: the controller thread in the program (the sends take seconds). */
    int applyRoomFitResults();

    /** The same for the second cloud version's JSON result ("toorv.json"), under the same rule. */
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
    // The calibration folder's housekeeping

    /** The room fit results of the calibration folder copied into the active group's data folder,
        by the setup's owner (which the active group and the setup file belong to). */
    void CopyRoomFitFiles();

    /** CopyRoomFitFiles as the owner's work (ControllerContext::runByOwner), so that the message
        thread neither copies the files nor reads the setup; `done` on the message thread after it
        (also when the work was dropped). */
    void copyRoomFitFiles (std::function<void()> done);

    bool isRoomOptInstalled() const;
    void deleteMeasurementFiles();
    void deleteCalibrationFiles();

    //==============================================================================
    // Pair selection and layout preparation (CalibrationServicePairs.cpp). A click on a page posts
    // the selection to the controller thread, which keeps the two selected devices by serial text
    // for the setup they were chosen in (a replaced setup empties them), changes the layout states
    // and the stored partners there, and tells the page in `done` on the message thread.

    /** Called with whether the selection was taken (false: nothing sent). */
    using SelectionDone = std::function<void (bool accepted)>;

    /** A click on the woofer-system page: pairs a woofer extension with one of the accepted main
        monitors. Not taken (nothing sent) for any other device or no device of this serial text. */
    void selectWooferSystemPair (const juce::String& serial, SelectionDone done = {});

    /** The monitor models a woofer extension extends (the case ignored). */
    static bool isWooferSystemMonitor (const juce::String& modelName);

    /** A click on the phase-alignment page: pairs a subwoofer with a monitor. Not taken for no
        device of this serial text or a woofer extension. */
    void selectPhaseAlignmentPair (const juce::String& serial, SelectionDone done = {});

    /** On the controller thread: level off, a pause of newLayoutSilenceMs, then every device in the
        "layout" state with its input switched off (not stored); then networkChanged. True. */
    bool prepareDevicesForNewLayout();

    /** The serial texts of the selected devices ("" for none). Controller thread. */
    juce::String getSelectedMainSerial() const;
    juce::String getSelectedPartnerSerial() const;

    //==============================================================================
    // The phase-alignment pair (CalibrationServicePairs.cpp): the setup's pair operations for the
    // phase worker, which hands each call to the controller thread (asserted) and waits for it:
    // the bus is the call's own, and so are the trial's pauses.

    void soloSyncTunePair (const juce::String& subwooferSerial);
    bool routeSyncTunePair();
    bool playSyncTunePair (int phase);
    bool setSyncTunePhase (int phase);

    /** For the page before it starts a run: for a caller that is not the setup's owner while the
        controller thread runs, the newest snapshot that thread handed over
        (ControllerContext::viewedSnapshot); otherwise read by the setup's owner. */
    bool isSyncTuneCalibrated();

    /** Forgets the pair and gives back a sensitivity routing left at 0: at the end of any run. */
    void clearSyncTunePair();

private:
    /** The recordings themselves, on the controller thread (startMeasurement and
        startWooferSystemMeasurement hand them over). A quit, or the stop of the job that asked,
        ends them before their next try (ControllerContext::stepShouldEnd). */
    bool recordMeasurement (float levelDb, KNetDevice* device, bool flat);
    bool recordWooferSystem (float levelDb, KNetDevice* wooferExtension, bool driver1, bool driver2, bool driver3);

    using DeviceList = std::vector<KNetDevice*>;

    /** Both result imports: the import of each calibrated device, the (latency and) mirrored
        delays and the levels with the requests held, then the sends. */
    void takeOverResults (bool alignLatencies, const std::function<void (KNetDevice&)>& import);

    // The forms of the alignment steps that take the device list, for the setup's owner.
    void alignSymmetricPairDelays (const DeviceList& devices, float toleranceMs);
    void alignCalibrationDelays (const DeviceList& devices);
    bool writeRoomFitLevels (const DeviceList& devices);

    /** What one accepted measurement adds to the optimiser's input: the header, the device and
        its partner, copied from the setup. */
    struct JobEntry
    {
        JobHeader header;
        JobDevice device, partner;
    };

    /** The entry of the device and its partner: by the setup's owner (copyJobEntry takes it, the
        caller of makeJobEntry holds it), so that the file is written from copies. */
    JobEntry copyJobEntry (const KNetDevice& device, const KNetDevice& partner);
    JobEntry makeJobEntry (const KNetDevice& device, const KNetDevice& partner) const;
    bool writeJobEntry (const JobEntry& entry, int position, double sweepLevelDb, bool useJson);

    JobHeader makeJobHeader() const;
    void sendChangedSettings (const std::vector<KNetDevice*>& devices);
    void prepareDevicesNow();
    juce::File calibrationFolderFile() const;

    /** The two selected devices, found again by serial text in the open setup for one selection. */
    struct PairSlots
    {
        KNetDevice* main = nullptr;
        KNetDevice* partner = nullptr;
    };

    /** Posts a selection: the slots found, the selection run on them, the slots kept by serial. */
    void postSelection (const juce::String& name, const juce::String& serial,
                        bool (CalibrationService::*select) (KNetDevice*, PairSlots&), SelectionDone done);
    bool selectWooferSystemPairNow (KNetDevice* device, PairSlots& slots);
    bool selectPhaseAlignmentPairNow (KNetDevice* device, PairSlots& slots);
    void forgetSelectionOfOldSetup();

    ControllerContext& context;
    AudioState& audio;
    SetupDocument& document;
    CloudService& cloud;
    GroupOperations& groups;
    std::unique_ptr<CalibrationFolder> calibrationFiles;

    std::atomic<bool> measurementFlat{false};
    std::atomic<bool> measurementFullBand{false};
    mutable std::mutex wooferLevelsLock;
    std::map<juce::String, int> wooferSystemLevels; // by serial text

    // The selection, by serial text: controller thread only.
    juce::String selectedMainSerial, selectedPartnerSerial;
    int selectionGeneration = -1; // the setup the two were chosen in
};
