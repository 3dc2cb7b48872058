#pragma once

#include "devices/DeviceStateCode.h"
#include "devices/record/BusAddress.h"
#include "devices/record/DeviceFirmware.h"
#include "devices/record/DeviceIdentity.h"
#include "devices/record/DeviceIndication.h"
#include "devices/record/DevicePlacement.h"
#include "devices/record/DeviceStatus.h"
#include "devices/sections/SetupSectionTable.h"
#include "firmware/FirmwareProgressSink.h"
#include "firmware/FirmwareUpdaterGen1.h"
#include "firmware/FirmwareUpdaterGen2.h"
#include "network/KNetProtocol.h"
#include "network/KNetTransaction.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct ModelTraits;

class DeviceModel;
class kvnKNetEngine;

/** The record of one physical device as the setup knows it: identity (model number, type, unique
    id, versions, barcode), its cell on the hexagonal room grid, its display name, the layout state
    that drives its picture and front-panel indication, the status its presence replies carry, and
    the active group's model for it.

    The setup owns one record per device. A TK multichannel subwoofer is followed by eight channel
    records ("TK Monitor"), one per output, that carry the subwoofer's address and unique id and are
    online exactly when it is.

    The record is made of its parts, each in its own class: the identity (DeviceIdentity), the
    status its presence replies report (DeviceStatus), its place on the grid (DevicePlacement) with
    the indication its layout state shows (DeviceIndication), its firmware (DeviceFirmware), and
    its setup section (KNetDeviceSection.cpp). Which identification, status records, indication
    rule and firmware updater apply is told by the model's traits (ModelTraits), not by class names.

    The record owns its transaction (used by the presence check and its status reply only) and its
    firmware updaters; it never owns the model or the engine. It keeps the one home of the device's
    bus address, which its models share. It takes no lock: the controller's
    supervision calls checkOnline(), parseStatusReply(), setAddress() and identify() under the state
    lock, pages change states, names and placement on the message thread. The status values the
    supervision writes are atomics, so a page may read them at any time. Indication and name-text
    requests use transactions of their own.
*/
class KNetDevice
{
public:
    //==============================================================================
    static constexpr int noLevelDb = -999; // the level getters of classes without status records

    static constexpr int unplacedCell = DevicePlacement::unplacedCell; // ring and index of the "UnPlaced" cell
    static constexpr int notUsedCell = DevicePlacement::notUsedCell;   // ring and index of the "Not Used" cell
    static constexpr int defaultLayer = DevicePlacement::defaultLayer;

    static const juce::String tkMonitorModel; // "TK Monitor"

    /** Units that get the corrective requests after their name text was read, and units whose
        first-generation firmware update is given a fixed text in place of their barcode. */
    struct ListedUnit
    {
        juce::String barcode;
        int64_t serial = 0;
    };

    struct BarcodeReplacement
    {
        int64_t serial = 0;
        juce::String text;
    };

    struct UnitLists
    {
        std::vector<ListedUnit> corrected;
        std::vector<BarcodeReplacement> firmwareBarcodes;
    };

    /** The program's own lists (both empty for now). */
    static const UnitLists& builtInUnitLists();

    //==============================================================================
    KNetDevice();
    ~KNetDevice();

    KNetDevice (const KNetDevice&) = delete;
    KNetDevice& operator= (const KNetDevice&) = delete;

    /** A record for a newly discovered node: the serial, identify(), the type where the model
        number fixes it, the name "<model> - <serial>", online, unplaced on layer 1. False when the
        identification fails or the model is not supported (the setup drops the record). */
    bool initFromNetwork (int64_t serial);

    /** A TK channel record for the TK subwoofer with this serial; always true. The setup then
        gives it its output (setTkOutput) and its digital input (setTkChannelInput). */
    bool initAsTkMonitor (int64_t serial);

    /** Queries the node's identity: first-generation and unknown classes by unique id (node
        information), second-generation and digital-interface classes by the versions reply at
        the record's address. False (with a log line, every field unchanged) when the query fails
        or its reply cannot be read as an identity. */
    bool identify();

    /** Reads the node's name text into the barcode (at most 99 bytes, without control characters,
        trimmed) and sends the corrective requests to the listed units. False for address 0, TK
        channel records, without acknowledge or with fewer than 5 text bytes. */
    bool applyUnitFixups();

    /** What identify() and applyUnitFixups() ask a node, in three steps for a caller that must not
        touch the record during the bus exchange: the query made from the record, run (touching no record), and its
        answers taken into the record. The query carries a copy of the identity, which the node's reply fills in. */
    struct IdentityQuery
    {
        DeviceIdentity identity;
        int64_t serial = 0;
        int address = 0;
        kvnKNetEngine* engine = nullptr;
        bool byVersions = false;       // the versions reply at the address, else node information
        bool identityWanted = false;   // identify()'s part
        bool askIdentity = false;      // false for a TK channel record, whose identity is fixed
        bool askNameText = false;      // the name text (and the listed units' corrections)
        bool identified = false;       // set by run()
        bool nameTextAnswered = false; // set by run()
        std::shared_ptr<KNetTransaction> nameText;

        /** The exchange: the identity query, then the name-text request. */
        void run();
    };

    /** The query of identify() (identity) and of applyUnitFixups() (nameText), made from the record. */
    IdentityQuery makeIdentityQuery (bool identity, bool nameText) const;

    /** Takes the answers of a query run for this record (the versions, the name text into the
        barcode). True when the record is a listed unit, whose corrective requests are then to be
        sent (sendCorrectiveRequests). */
    bool takeIdentityAnswers (const IdentityQuery& query);

    /** The corrective requests of a listed unit. */
    void sendCorrectiveRequests();

    /** A new address: a stale node-table entry of the old one is cleared, the model follows, and
        a node at a new address other than 0 is identified again (unless `identifyAgain` is false:
        the caller then identifies it through makeIdentityQuery). */
    void setAddress (int address, bool identifyAgain = true);

    /** The presence check: true while the engine's table holds the serial at the address and the
        node acknowledges one of two pings (a TK channel record without a ping). Otherwise the
        table entry and the address are cleared, and a record that was online goes offline and
        refreshes its indication. */
    bool checkOnline();

    /** Reads the status records of the reply of the last checkOnline() ping. */
    bool parseStatusReply();

    /** The front-panel indication a state change calls for: taken by the setup's owner with the
        state it changes (updateImageNameLater, setGroupOnLater, parseStatusReply), and sent
        after (sendIndication). */
    struct Indication
    {
        DeviceModel* model = nullptr; // none: nothing to send
        bool asLevel = false;         // a TK output or subwoofer: its level is its indication
        double levelDb = 0.0;         // the level it plays while its sound is on
        DeviceIndication::Sequence lights{0, {}};
    };

    /** parseStatusReply(), with the indication a changed status word calls for given to the
        caller to send, not sent here. */
    bool parseStatusReply (Indication& toSend);

    /** Sends an indication taken before (nothing for an empty one, or a model gone offline). */
    static void sendIndication (const Indication& indication);

    /** Reads the status of a ping reply. Without acknowledge the levels fall to -130 and the
        flags clear (false). A reply of two or four data bytes makes the status word 1. The
        second-generation and digital-interface classes then read records up to the CRC (clip,
        protection, 0x41 to 0x46, 0x47 status word; 0x80 to 0xBF skip two bytes). A status word
        that changed refreshes the indication.
        False with a log line, changing nothing, for a malformed reply (shorter than a frame, longer
        than the buffer, a record's value running into the CRC); false with a log line, the other
        records taken, when it held bytes that are no record. Nothing past the reply's data is read. */
    bool parseStatusReply (const KNetBuffer& reply);

    //==============================================================================
    /** Stores the state, then updateImageName(). */
    void setLayoutState (const juce::String& state);

    /** setLayoutState() with updateImageNameLater(). */
    [[nodiscard]] Indication setLayoutStateLater (const juce::String& state);

    /** Stores the state without the frame a state change sends (the picture kept current); the
        model stays where it is. */
    void storeLayoutState (const juce::String& state);
    juce::String getLayoutState() const { return layoutState; }
    bool isSoloed() const { return layoutState == DeviceStateCode::soloed; }

    /** Brings the front-panel indication and the picture key in line with the layout state, the
        group membership and the status (see the indication table in the source). */
    void updateImageName();

    /** updateImageName() without its requests: the state and the picture key changed, the
        indication returned for sendIndication(). */
    [[nodiscard]] Indication updateImageNameLater();

    /** The indication request [address][0x2B][flags] (bit 0 sound off, bits 1 to 3 the lights);
        TK channels and the TK subwoofer get their level instead. Nothing without an online model. */
    void sendIndicatorState (bool soundOn, bool light1, bool light2, bool light3);

    /** The model's group-on; off makes the state "groupoff"; then updateImageName(). */
    void setGroupOn (bool on);

    /** setGroupOn() with updateImageNameLater(). */
    [[nodiscard]] Indication setGroupOnLater (bool on);
    bool isGroupOn() const;

    /** Membership and input of this device in the active group (4 analog, any other digital). */
    void applyGroupMembership (int groupInputType);

    /** Places the device on a cell and derives its name, default digital channel, calibration
        pairing, membership and state; the device is silenced until a page sets another state. */
    void getPlacementLabel (int ring, int index, int layer, bool keepGroupMembership);

    /** Sends the model's crossover once (no-store); true once that was acknowledged. */
    bool ensureBassManagementFilter();

    //==============================================================================
    /** 0 up to date, 1 update available, 255 when the updater has no entry for the device, -1 for
        a class without firmware update. The class's updater is made on first use. */
    int getFirmwareStatus (juce::String& statusText);

    /** Prepares and runs the firmware update on the calling thread (the progress window's worker).
        False for a class without firmware update or an offline record, and when the update cannot
        be prepared. */
    bool startFirmwareUpdate (FirmwareProgressSink* window, const juce::File& storedSettingsFolder = {});

    /** startFirmwareUpdate in two steps, for a worker that must not touch the record while others
        change it: by the setup's owner, the class's updater made and what the update needs of the
        record copied; then the update itself, run on the worker. */
    DeviceFirmware::Device prepareFirmwareUpdate (const juce::File& storedSettingsFolder = {});

    /** The device's firmware and its updaters, which the update prepared above runs on (its
        startUpdate); tests give it scripted updaters. */
    DeviceFirmware& getFirmware() { return firmware; }

    /** Replaces the built-in unit lists (tests). */
    void setUnitLists (const UnitLists& lists) { unitLists = lists; }

    //==============================================================================
    /** Levels in dB of the classes with status records; -999 for any other class. */
    int getIoLevelDb() const;
    int getInputLevelDb() const;

    /** Record 0x41: the temperature in whole degrees Celsius (0 after a missing reply) of the
        classes with status records; -999 for any other class. */
    int getTemperature() const;
    bool isClipped() const;
    bool isProtectionOn() const;

    /** The status the presence replies report, as last read: the clip and protection counts and
        the values of records 0x41 to 0x46, whatever the class. */
    const DeviceStatus& getStatusRecords() const { return status; }

    juce::String getClassName() const;

    /** The traits of the model's class (ModelTraits); a model-less record has those of no class. */
    const ModelTraits& getModelTraits() const { return traits(); }

    /** The unique-id text: the serial; for a TK channel record also "_TK_", the output pair
        (outputs 1 and 2 give 1, ...) and "A" (odd) or "B" (even). Made from the identity as it is
        now; the record keeps no copy, so asking writes nothing. */
    juce::String getDisplayModelName() const { return identity.uniqueIdText(); }

    void setSerialNumber (int64_t serial);
    int64_t getSerialNumber() const { return identity.serial; }
    void setTkOutput (int output) { identity.tkOutput = output; }
    int getTkOutput() const { return identity.tkOutput; }

    //==============================================================================
    /** The model tables: the record's model number against the supported, stored-switch and
        optional-gain lists. */
    bool isSupportedModel() const;
    bool hasStoredSwitch() const;
    bool supportsOptionalGain() const;

    /** The picture key from type and model number (DeviceModelTables::pictureKeyFor). */
    void updateImageBaseName();

    /** The record's section of the setup file: 18 lines from "Model:" to "Data_End: " and a line
        holding one blank. False when the stream did not take it all. */
    bool writeSetupSection (juce::OutputStream& stream);

    /** Reads the section from its "Model:" line; keys in any order, unknown ones skipped. True when
        "Data_End" was read, false when the stream ended first. */
    bool readSetupSection (juce::InputStream& stream);

    //==============================================================================
    /** The active group's model for this device; the model shares the record's address from now on. */
    void setModel (DeviceModel* newModel);
    DeviceModel* getModel() const { return model; }
    void setEngine (kvnKNetEngine* newEngine) { engine = newEngine; }
    kvnKNetEngine* getEngine() const { return engine; }

    juce::String getModelName() const { return identity.modelName; }
    juce::String getVersionText() const { return identity.versionText; }
    juce::String getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }
    juce::String getBarcode() const { return identity.barcode; }
    void setBarcode (const juce::String& text) { identity.barcode = text; }
    juce::String getType() const { return identity.type; }
    juce::String getPictureKey() const { return pictureKey; }
    juce::String getHardwareVersion() const { return identity.hardwareVersion; }
    juce::String getDspVersion() const { return identity.dspVersion; }
    juce::String getMicroVersion() const { return identity.microVersion; }
    juce::String getUniqueIdText() const { return identity.uniqueIdText(); }
    juce::String getStoredUniqueId() const { return identity.storedUniqueId; }
    int getAddress() const { return address.get(); }

    /** The one home of the device's bus address, which the record's models share. */
    const BusAddress& getBusAddress() const { return address; }
    int getStatusWord() const { return status.getStatusWord(); }
    bool isOnline() const { return online.load(); }
    void setOnline (bool isNowOnline);

    /** How often the device went offline since the record was made: a device that left the bus
        and came back between two looks at it is told apart by this count. */
    int getTimesOffline() const { return timesOffline.load(); }
    void setIndicatorMode (int mode) { indicatorMode = mode; }
    int getTkChannelInput() const { return tkChannelInput; }
    void setTkChannelInput (int mask) { tkChannelInput = mask; }
    int getRing() const { return placement.ring; }
    int getIndex() const { return placement.index; }
    int getLayer() const { return placement.layer; }
    bool isBassManagementFilterSent() const { return bassManagementFilterSent; }
    bool isSineToneSupported() const { return sineToneSupported; }
    bool isTkMonitor() const { return identity.isTkMonitor(); }
    bool isTkSubwoofer() const { return identity.isTkSubwoofer(); }

    /** One of the large second-generation subwoofers ("Q402A" to "Q405A"), whose analog outputs
        can take the 85 Hz high pass. */
    bool isLargeSubwooferModel() const;

    /** The device's processing latency in seconds: the model's when it knows it, else a fixed
        value by model name (0 for most). */
    void getLatency (double& seconds) const;

    /** The transaction of the presence ping, whose reply parseStatusReply() reads. */
    KNetTransaction& getTransaction() { return *transaction; }

private:
    /** The traits of the model's class; those of no class without a model. */
    const ModelTraits& traits() const;
    bool holdsSerialAt (int busAddress) const;
    bool ping();
    bool readStatusReply (const KNetBuffer& reply, Indication& toSend);
    SetupSectionTable sectionTable();
    void silence(); // the signal state with only mute-all set
    void applyModelPlacementRules (bool keepGroupMembership);
    juce::String firmwareBarcodeText() const;
    DeviceFirmware::Device firmwareDevice() const;
    void log (const juce::String& text) const;

    DeviceModel* model = nullptr;
    kvnKNetEngine* engine = nullptr;
    std::unique_ptr<KNetTransaction> transaction;
    BusAddress address; // shared with the models (setModel)
    std::atomic<bool> online{false};
    std::atomic<int> timesOffline{0};
    int indicatorMode = 0;
    DeviceIdentity identity;
    DeviceStatus status;
    DevicePlacement placement;
    DeviceFirmware firmware;
    juce::String name;
    juce::String pictureKey;
    juce::String layoutState{DeviceStateCode::notPlaced};
    bool bassManagementFilterSent = false;
    bool sineToneSupported = false;
    int tkChannelInput = 0;
    UnitLists unitLists;

    JUCE_LEAK_DETECTOR (KNetDevice)
};
