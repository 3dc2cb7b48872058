/*
 * Drives one device record against the bus: it identifies the node, keeps track of its presence,
 * takes in the status its ping replies carry and passes firmware work on. What applies to the
 * device class is looked up through the model, so a record without a model runs on the traits of
 * an empty class name. checkOnline leaves its ping reply in the record's transaction, and the
 * status reading without a reply argument takes it from there, so the check has to come first. An
 * address of 0 means the device is off the bus, and the models see that through the same shared
 * value.
 */
#include "devices/record/KNetDevice.h"

#include "devices/DeviceModel.h"
#include "devices/DeviceModelTables.h"
#include "devices/ModelFactory.h"
#include "devices/ModelTraits.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace
{
constexpr int pingAttempts = 2;              // a node that misses two pings in a row is gone
constexpr uint8_t flashStoreSettings = 0x17; // [0x15][0x17][0x02]: the first generation's store
constexpr uint8_t flashStoreArea = 0x02;
constexpr const char* largeSubwooferModels[] = {"Q402A", "Q403A", "Q404A", "Q405A"};

const juce::String tkChannelVersion ("0001");       // the versions a TK output channel stands for
const juce::String tkChannelPicture ("TwowayQ200"); // the drawing of a TK output channel
} // namespace

//==============================================================================
const juce::String KNetDevice::tkMonitorModel (DeviceIdentity::tkMonitorModel);

// Built on first use and copied into each record by the constructor, so setUnitLists on one record
// leaves the others as they are.
const KNetDevice::UnitLists& KNetDevice::builtInUnitLists()
{
    // No unit needs a correction or a replacement barcode yet.
    static const UnitLists lists;
    return lists;
}

//==============================================================================
KNetDevice::KNetDevice() : transaction (std::make_unique<KNetTransaction>()), unitLists (builtInUnitLists()) {}

KNetDevice::~KNetDevice() = default;

void KNetDevice::log (const juce::String& text) const
{
    juce::Logger::writeToLog ("Device " + juce::String (identity.serial) + ": " + text);
}

const ModelTraits& KNetDevice::traits() const
{
    // Looked up on each call rather than kept, so a new model's rules apply as soon as setModel
    // has run.
    return ModelFactory::traitsOf (getClassName());
}

bool KNetDevice::initFromNetwork (int64_t newSerial)
{
    // The serial goes in first because identify() copies it into its query. It stays in the record
    // even when one of the checks below fails.
    setSerialNumber (newSerial);

    if (!identify())
        return false;

    if (!isSupportedModel())
    {
        log ("model \"" + identity.modelName + "\" is not supported; not added");
        return false;
    }

    // An empty answer from the table leaves the type as the identification set it.
    if (const auto fixedType = DeviceModelTables::typeAtDiscovery (identity.modelName); fixedType.isNotEmpty())
        identity.type = fixedType;

    name = identity.modelName + " - " + juce::String (identity.serial);
    online = true;
    placement.ring = placement.index = unplacedCell;
    placement.layer = defaultLayer;
    return true;
}

bool KNetDevice::initAsTkMonitor (int64_t newSerial)
{
    // No bus traffic here: every field is fixed, so the record counts as online at once and the
    // presence check has to confirm it later.
    setSerialNumber (newSerial);
    identity.modelName = tkMonitorModel;
    identity.type = "2";
    identity.hardwareVersion = identity.microVersion = identity.dspVersion = tkChannelVersion;
    pictureKey = tkChannelPicture;
    name = identity.modelName + " - " + juce::String (identity.serial);
    online = true;
    placement.ring = placement.index = unplacedCell;
    placement.layer = defaultLayer;
    return true;
}

//==============================================================================
bool KNetDevice::identify()
{
    auto query = makeIdentityQuery (true, false);
    query.run();

    if (!query.identified)
        return false;

    // The result can be dropped: no name text was asked for, so it is false here and no corrective
    // request is due.
    takeIdentityAnswers (query);
    return true;
}

bool KNetDevice::applyUnitFixups()
{
    // With the identity not wanted, run() skips that exchange and the taking step leaves the
    // versions alone; the barcode is the one field that can change.
    auto query = makeIdentityQuery (false, true);

    if (!query.askNameText)
        return false;

    query.run();

    if (takeIdentityAnswers (query))
        sendCorrectiveRequests();

    // Tells whether the name text was read, not whether the unit was listed or accepted the
    // corrections.
    return query.nameTextAnswered;
}

KNetDevice::IdentityQuery KNetDevice::makeIdentityQuery (bool wantIdentity, bool nameText) const
{
    IdentityQuery query;
    query.identity = this->identity;
    query.serial = this->identity.serial;
    query.address = address.get();
    query.engine = engine;
    query.byVersions = traits().identification == ModelTraits::Identification::versions;
    // A TK channel record has nothing to ask: its identity is fixed.
    query.identityWanted = wantIdentity;
    // A TK channel record is still asked when its class identifies by versions; otherwise run()
    // marks it identified without an exchange.
    query.askIdentity = wantIdentity && (query.byVersions || !isTkMonitor());
    // The engine test belongs here because run() uses the engine for the name text without
    // checking it again.
    query.askNameText = nameText && query.address != 0 && !isTkMonitor() && engine != nullptr;
    return query;
}

void KNetDevice::IdentityQuery::run()
{
    if (askIdentity)
        identified = byVersions ? identity.queryVersions (engine, address) : identity.queryNodeInformation (engine);
    else
        identified = true;

    if (!askNameText)
        return;

    // A transaction of its own keeps the reply of the last presence ping intact in the record. The
    // query's own fields are all that run() writes.
    nameText = std::make_shared<KNetTransaction>();
    KNetRequests::requestNameText (*nameText, address);
    engine->transact (*nameText);
    nameTextAnswered = identity.takeNameText (nameText->reply, nameText->isAcknowledged());
}

bool KNetDevice::takeIdentityAnswers (const IdentityQuery& query)
{
    if (query.identityWanted && query.identified)
    {
        // A fixed identity was not queried, so there is nothing to copy, but its version text is
        // still rebuilt below.
        if (query.askIdentity)
            identity.takeReported (query.identity);

        identity.rebuildVersionText();
    }

    if (!query.nameTextAnswered)
        return false;

    identity.barcode = query.identity.barcode;
    // Barcode and serial must both match; a listed barcode on another serial is no listed unit.
    return std::any_of (unitLists.corrected.begin(), unitLists.corrected.end(),
                        [this] (const auto& unit)
                        { return unit.barcode == identity.barcode && unit.serial == identity.serial; });
}

void KNetDevice::sendCorrectiveRequests()
{
    log ("listed unit, corrective requests sent");

    // Reuses the record's own transaction, so a ping reply still to be read must be parsed before
    // this. The engine must be set. The address is taken once, so all three requests go to the
    // same node, and their acknowledgements are not looked at.
    const auto send = [this, at = address.get()] (uint8_t opcode, std::initializer_list<uint8_t> payload)
    {
        transaction->startRequest (static_cast<uint8_t> (at), opcode);

        for (auto byte : payload)
            transaction->putByte (byte);

        transaction->finishRequest();
        engine->transact (*transaction);
    };

    send (KNetProtocol::Opcode::dspParameter, {KNetRequests::DspSub::gain, 0x01, 0, 0, 0});
    send (KNetProtocol::Opcode::dspParameter, {KNetRequests::DspSub::gain, 0x02, 0, 0, 0});
    // The store request comes last, after both gain requests, so that it follows the values they
    // set.
    send (KNetProtocol::Opcode::flash, {flashStoreSettings, flashStoreArea});
}

//==============================================================================
bool KNetDevice::holdsSerialAt (int busAddress) const
{
    return engine != nullptr && busAddress != 0 && engine->getNodeId (busAddress) == identity.uniqueId();
}

void KNetDevice::setAddress (int newAddress, bool identifyAgain)
{
    const int oldAddress = address.get();

    // The old entry is cleared only while it still holds this device's id. Moving from 5 to 9 when
    // another node has already taken 5 leaves that node's entry in place.
    if (oldAddress != 0 && oldAddress != newAddress && holdsSerialAt (oldAddress))
        engine->clearNodeId (oldAddress);

    // The model shares the address (setModel), so it follows here.
    if (newAddress == oldAddress)
        return;

    address.set (newAddress);

    // The new address stays even when this identification fails, as its result is not used.
    if (newAddress != 0 && identifyAgain)
        identify();
}

void KNetDevice::setModel (DeviceModel* newModel)
{
    model = newModel;

    // A null model just detaches the record; the former model is not touched.
    if (model != nullptr)
        model->shareAddress (address);
}

bool KNetDevice::ping()
{
    transaction->startRequest (static_cast<uint8_t> (address.get()), KNetProtocol::Opcode::ping);
    transaction->finishRequest();

    for (int attempt = 0; attempt < pingAttempts; ++attempt)
    {
        // The request is built once and sent again unchanged. The loop stops at the first
        // acknowledge, which leaves that reply in the transaction for parseStatusReply().
        engine->transact (*transaction);

        if (transaction->isAcknowledged())
            return true;
    }

    return false;
}

bool KNetDevice::checkOnline()
{
    // The supervision is the one place where an address is dropped: the record and every model of
    // the device share it, so they all go offline here together. (While another node holds the
    // address the models are offline by their own query; the record keeps the address until the
    // supervision gives it the one where its serial is.)
    if (const int at = address.get(); holdsSerialAt (at))
    {
        // For a TK channel the table entry alone decides.
        if (isTkMonitor() || ping())
            return true;

        engine->clearNodeId (at);
        address.set (0);
    }

    if (online.load())
    {
        // The word and the online flag change before the refresh, so the picture is worked out
        // from the offline state.
        status.setStatusWord (0);
        setOnline (false);
        updateImageName();
    }

    status.setStatusWord (0);
    return false;
}

void KNetDevice::setOnline (bool isNowOnline)
{
    // The exchange reads and writes in one step, so two callers reporting the same loss count it
    // once. Offline to offline adds nothing.
    if (online.exchange (isNowOnline) && !isNowOnline)
        ++timesOffline;
}

bool KNetDevice::parseStatusReply()
{
    return parseStatusReply (transaction->reply);
}

bool KNetDevice::parseStatusReply (Indication& toSend)
{
    return readStatusReply (transaction->reply, toSend);
}

bool KNetDevice::parseStatusReply (const KNetBuffer& reply)
{
    Indication indication;
    const bool read = readStatusReply (reply, indication);
    // Sent even when the reading returned false, because a reply with unknown bytes can still have
    // changed the status word.
    sendIndication (indication);
    return read;
}

bool KNetDevice::readStatusReply (const KNetBuffer& reply, Indication& toSend)
{
    if (address.get() == 0 || isTkMonitor())
        return false;

    if (reply.at (1) != DeviceLink::acknowledge)
    {
        // Clears levels and flags but keeps the status word and the clip and protection counts.
        status.clearReported();
        return false;
    }

    // A 7-byte reply holding 0x47 0x02 first gives word 1 by its length, then 2 from the record;
    // with an old word of 1 that is a change. For a class without status records the length may
    // set the word, but no change is reported.
    const auto outcome = status.read (reply, traits().reportsStatusRecords);

    switch (outcome.reading)
    {
    case DeviceStatus::Reading::notAFrame:
        log ("status reply of " + juce::String (reply.length) + " bytes is no frame; ignored");
        return false;
    case DeviceStatus::Reading::cutShort:
        log ("status record runs into the CRC; reply ignored");
        return false;
    case DeviceStatus::Reading::taken:
    case DeviceStatus::Reading::unknownBytes:
        break;
    }

    // Left untouched when the word stays the same, so the caller should pass in an empty
    // indication.
    if (outcome.statusWordChanged)
        toSend = updateImageNameLater();

    if (outcome.reading == DeviceStatus::Reading::unknownBytes)
    {
        log ("status reply holds " + juce::String (outcome.unknownBytes) + " unknown bytes; skipped");
        return false;
    }

    return true;
}

bool KNetDevice::ensureBassManagementFilter()
{
    if (!bassManagementFilterSent && model != nullptr)
    {
        int hz = 0;
        model->getCrossover (hz);

        // The flag is set only on success, so a failed request is tried again at the next call.
        if (model->setCrossover (hz, true))
            bassManagementFilterSent = true;
    }

    return bassManagementFilterSent;
}

//==============================================================================
DeviceFirmware::Device KNetDevice::firmwareDevice() const
{
    // The text and numbers are copied, so an update can work from them while the record changes;
    // the engine is still the shared pointer.
    DeviceFirmware::Device device;
    device.kind = traits().firmware;
    device.serial = identity.serial;
    device.address = address.get();
    device.versionText = identity.versionText;
    device.barcodeText = firmwareBarcodeText();
    device.engine = engine;
    device.className = getClassName();
    return device;
}

int KNetDevice::getFirmwareStatus (juce::String& statusText)
{
    return firmware.getStatus (firmwareDevice(), statusText);
}

juce::String KNetDevice::firmwareBarcodeText() const
{
    // The first entry with this serial wins.
    for (const auto& unit : unitLists.firmwareBarcodes)
        if (unit.serial == identity.serial)
            return unit.text;

    return identity.barcode;
}

bool KNetDevice::startFirmwareUpdate (FirmwareProgressSink* window, const juce::File& storedSettingsFolder)
{
    // The argument is evaluated before the call, so the updater exists by the time startUpdate
    // runs.
    return firmware.startUpdate (prepareFirmwareUpdate (storedSettingsFolder), window);
}

DeviceFirmware::Device KNetDevice::prepareFirmwareUpdate (const juce::File& storedSettingsFolder)
{
    auto device = firmwareDevice();
    device.storedSettingsFolder = storedSettingsFolder;
    firmware.makeUpdater (device.kind);
    return device;
}

//==============================================================================
int KNetDevice::getInputLevelDb() const
{
    // The two low values differ in meaning: -999 says the class reports no levels, -130 that no
    // reply has brought one.
    return traits().reportsStatusRecords ? status.inputLevelDb() : noLevelDb;
}

int KNetDevice::getIoLevelDb() const
{
    return traits().reportsStatusRecords ? status.ioLevelDb() : noLevelDb;
}

int KNetDevice::getTemperature() const
{
    return traits().reportsStatusRecords ? status.recordValue (DeviceStatus::recordStatus41) : noLevelDb;
}

bool KNetDevice::isClipped() const
{
    return traits().reportsStatusRecords && status.isClipped();
}

bool KNetDevice::isProtectionOn() const
{
    // Each reading of the records clears this flag first, so it mirrors the last reply taken,
    // while the clip flag holds until a clip-off record or a missing acknowledge.
    return traits().reportsStatusRecords && status.isProtectionOn();
}

juce::String KNetDevice::getClassName() const
{
    return model != nullptr ? model->getClassName() : juce::String();
}

void KNetDevice::setSerialNumber (int64_t newSerial)
{
    identity.serial = newSerial;
}

//==============================================================================
bool KNetDevice::isSupportedModel() const
{
    return DeviceModelTables::isSupported (identity.modelName);
}

bool KNetDevice::hasStoredSwitch() const
{
    return DeviceModelTables::hasStoredSwitch (identity.modelName);
}

bool KNetDevice::supportsOptionalGain() const
{
    return DeviceModelTables::hasOptionalGain (identity.modelName);
}

void KNetDevice::updateImageBaseName()
{
    // Written only when it changes (with the type or the model number, by the setup's owner): the
    // supervision refreshes the picture of a device that goes offline on its thread, while the
    // snapshot reads the key.
    if (auto key = DeviceModelTables::pictureKeyFor (identity.type, identity.modelName, pictureKey); key != pictureKey)
        pictureKey = std::move (key);
}

bool KNetDevice::isLargeSubwooferModel() const
{
    const auto modelName = getModelName();
    // Letter case is ignored here, so "q402a" counts too.
    return std::any_of (std::begin (largeSubwooferModels), std::end (largeSubwooferModels),
                        [&modelName] (const char* m) { return modelName.equalsIgnoreCase (m); });
}

void KNetDevice::getLatency (double& seconds) const
{
    // A value that is not finite is refused. The model may have written to seconds before failing,
    // so each branch below sets it afresh.
    if (model != nullptr && model->getLatency (seconds) && std::isfinite (seconds))
        return;

    // Seconds, so -0.3 ms and 0.1 ms.
    static constexpr double earlyModelsS = -0.0003, lateModelsS = 0.0001;
    const auto modelName = getModelName();

    if (modelName == "Q302A" || modelName == "Q303A" || modelName == "TK Monitor")
        seconds = earlyModelsS;
    else if (modelName == "Q305A" || modelName == "Q607CF")
        seconds = lateModelsS;
    else
        seconds = 0.0;
}
