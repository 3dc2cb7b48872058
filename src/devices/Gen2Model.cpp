/*
 * Keeps the settings of a second-generation device in members and turns changes to them into
 * requests over the link. With noStore a setter sends a value without remembering it; setFlat, the
 * noise test signal and the store with a level offset rely on this to change the device while the
 * remembered settings stay as they were. The result imports work the other way round: they fill in
 * delay, level and filters and send nothing, so the values reach the device only when they are
 * sent later. Making the device keep its settings is a separate step, sendStoreRequest, which has
 * to follow the values it should keep.
 */
#include "devices/Gen2Model.h"

#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultMapping.h"
#include "devices/sections/SetupText.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"

namespace
{
using Row = Gen2Model::InputSelectTable::Bytes;

// Gives a plain array that converts to an optional row, so the tables below can mix filled rows
// with std::nullopt.
constexpr Row bytes (uint8_t m, uint8_t b, uint8_t c)
{
    return std::array<uint8_t, 3>{m, b, c};
}

constexpr uint8_t opInputSelect = KNetProtocol::Opcode::inputRouting; // [addr] 0x40 0x00 m b c
constexpr uint8_t inputSelectMain = 0x00;
constexpr uint8_t opStatus = KNetProtocol::Opcode::statusGen2; // [addr] 0x55 0x84: the status read
constexpr uint8_t statusRead = 0x84;
constexpr int statusFirstByte = 2;  // reply bytes 2 to 9: status bytes 0 to 7
constexpr int statusLevelByte = 13; // reply byte 13: the level in tenths of a dB below 0
constexpr double statusLevelStepDb = 10.0;
constexpr uint8_t storeSub = 0x33;        // [addr] 0x15 0x33 0x00: store the settings
constexpr uint8_t factoryResetSub = 0x34; // [addr] 0x15 0x34 0xFF: clear the stored settings
constexpr uint8_t factoryResetValue = 0xFF;
constexpr uint8_t ledSub = 0x06;           // [addr] 0x3A 0x06 (1 or 0)
constexpr uint8_t gainStartupLevel = 0x05; // [addr] 0x10 0x01 0x05 g: the start-up level
constexpr int referenceNoiseVariant = 6;
constexpr int thresholdHighDbu = -75, thresholdMediumDbu = -68, thresholdLowDbu = -61;

// The monitors take notches 1 to 6 of the optimiser text (the rest of their notches are cleared).
constexpr int monitorTextNotches = 6;
} // namespace

// The position in each group is the mask, 0 to 7. Masks 5 to 7 are filled in the last group only;
// elsewhere they are empty and setInputSelect sends nothing for them.
const Gen2Model::InputSelectTable Gen2Model::monitorInputSelect{
    {bytes (0x00, 0x00, 0x00), bytes (0x02, 0x00, 0x01), bytes (0x02, 0x00, 0x02), bytes (0x02, 0x00, 0x03),
     bytes (0x01, 0x02, 0x00), std::nullopt, std::nullopt, std::nullopt},
    {bytes (0x03, 0x00, 0x00), bytes (0x03, 0x02, 0x01), bytes (0x03, 0x02, 0x02), bytes (0x03, 0x02, 0x03),
     bytes (0x03, 0x02, 0x00), std::nullopt, std::nullopt, std::nullopt},
    {bytes (0x04, 0x00, 0x00), bytes (0x04, 0x00, 0x01), bytes (0x04, 0x00, 0x02), bytes (0x04, 0x00, 0x03),
     bytes (0x01, 0x02, 0x00), bytes (0x04, 0x02, 0x01), bytes (0x04, 0x02, 0x02), bytes (0x04, 0x02, 0x03)}};

Gen2Model::Gen2Model (const Description& descriptionToUse)
    : description (descriptionToUse), filterBank (descriptionToUse.filters)
{
    className = description.className;
    crossover = description.defaultCrossoverHz;
}

Gen2Model::Gen2Model (const Gen2Model& other, bool copyCalibration)
    : AcousticModel (other, copyCalibration), description (other.description), filterBank (other.description.filters)
{
    className = description.className;
    // Copied whether or not the calibration is; the filters, in contrast, start from the layout's
    // defaults unless copyCalibration is set.
    crossover = other.crossover;

    if (copyCalibration)
        filterBank.copyFiltersFrom (other.filterBank);
}

//==============================================================================
bool Gen2Model::setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore)
{
    // Remembered before any check, so inputSelect can change even when the result is false.
    if (!noStore)
        inputSelect = mask;

    // The range check must precede the table lookup, which indexes eight rows without a check of
    // its own.
    if (description.inputSelect == nullptr || !send || mask < 0 || mask >= 8)
        return false;

    const auto& table = *description.inputSelect;
    // With both modes set, inputModeAPrecedes decides: true takes the mode A rows, false the mode
    // B rows. At most one of the two flags below is true.
    const bool useModeA = modeA && (description.inputModeAPrecedes || !modeB);
    const bool useModeB = modeB && !useModeA;
    const auto& row = (useModeA ? table.modeA : (useModeB ? table.modeB : table.neither))[static_cast<size_t> (mask)];

    if (!row.has_value())
        return false;

    const auto& b = *row;
    return link.sendBytes (opInputSelect, {inputSelectMain, b[0], b[1], b[2]});
}

// One channel serves every input, so the index is ignored.
int Gen2Model::getAesChannel (int)
{
    return inputChannel[0];
}

// Of the four channels only the first is kept, and the send flag has no effect.
bool Gen2Model::setAesChannels (int ch1, int, int, int, bool, bool noStore)
{
    if (!noStore)
        inputChannel[0] = ch1;

    return false; // nothing is sent
}

//==============================================================================
void Gen2Model::backupCommon()
{
    AcousticModel::backupSettings();
    optionalGainBackup = optionalGain;
    crossoverBackup = crossover;
}

// Without a backup the two backup members hold nothing taken from the settings, so the check comes
// before any copying. The optional gain and crossover are only put back in memory here; the device
// gets them when they are next sent.
void Gen2Model::restoreCommon()
{
    if (!hasBackup())
        return;

    AcousticModel::restoreSettings();
    optionalGain = optionalGainBackup;
    crossover = crossoverBackup;
}

void Gen2Model::backupSettings()
{
    backupCommon();
}

void Gen2Model::restoreSettings()
{
    restoreCommon();
}

//==============================================================================
bool Gen2Model::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                               bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant,
                               int sineHz)
{
    // Runs before the signal state goes out, so that the optional gain is already 0 when noise
    // begins.
    if (!beginTestSignal (noise))
        return false;

    return sendSignalState (noise, pinkNoise, reserved, sineTone, measurementMode, muteAll, muteWoofer, muteMiddle,
                            muteTweeter, noiseVariant, sineHz);
}

bool Gen2Model::sendSignalState (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                 bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant,
                                 int sineHz)
{
    return link.transact (
        [&] (KNetTransaction& t, int address)
        {
            KNetRequests::setSignalStateGen2 (t, address, noise, pinkNoise, reserved, sineTone, measurementMode,
                                              muteAll, muteWoofer, muteMiddle, muteTweeter, 0, false, noiseVariant,
                                              sineHz);
        });
}

bool Gen2Model::beginTestSignal (bool noise)
{
    // Checked here first, so that an offline device gets neither the gain request nor the signal
    // state.
    if (!isOnline())
        return false;

    // Noise is played with the optional gain neutralised.
    if (noise)
        setOptionalGain (0.0f, true);

    return true;
}

void Gen2Model::setFlat (bool shouldBeFlat)
{
    // Set before the setters run, so that anything they derive from the flag sees the new state.
    flat = shouldBeFlat;
    // Delay 0 and the neutral filters go out for false as well as true; only the level and
    // optional gain depend on the flag. Leaving flat therefore does not bring the settings back by
    // itself: they are still stored and have to be sent again.
    setDelay (0.0, true);

    if (flat)
    {
        setLevel (0.0, true);
        setOptionalGain (0.0f, true);
    }

    filterBank.sendNeutral (link);
}

bool Gen2Model::sendMeasurementState()
{
    // Only the measurement mode flag is set. Because noise is false, the optional gain on the
    // device is left alone.
    return setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0);
}

bool Gen2Model::setReferenceNoise (bool on)
{
    // Uses the pink noise flag, not the noise flag, so beginTestSignal does not neutralise the
    // optional gain. Switching off sends the same request with that flag cleared.
    return setTestSignal (false, on, 0, false, false, false, false, false, false, referenceNoiseVariant, 0);
}

bool Gen2Model::setLevel (double dB, bool noStore)
{
    return storeAndSendLevel (dB, noStore);
}

void Gen2Model::setCalibrationLevel (double dB)
{
    storeCalibrationLevel (dB);
}

bool Gen2Model::setDelay (double ms, bool noStore)
{
    return storeAndSendDelay (ms, noStore, description.maxDelayMs, description.flatSendsZeroDelay);
}

bool Gen2Model::readStatus (StatusBytes& status, double& levelDb)
{
    if (!link.transactBytes (opStatus, {statusRead}))
        return false;

    // Byte 13 is the highest one read, so this check covers the status bytes too. Both outputs are
    // still untouched when it fails.
    if (!link.replyHolds (statusLevelByte))
    {
        juce::Logger::writeToLog ("Device " + getSerialText() + ": status reply too short; not read");
        return false;
    }

    for (size_t i = 0; i < status.size(); ++i)
        status[i] = link.replyByte (statusFirstByte + static_cast<int> (i));

    // The byte counts downwards from 0 dB in tenths: 125 gives -12.5 dB, and 255, the most a byte
    // can hold, gives -25.5 dB.
    levelDb = -link.replyByte (statusLevelByte) / statusLevelStepDb;
    return true;
}

// True when at least one of the described bits is set; entries without a value are skipped. An
// offline device or a failed read also gives false, so false does not prove that the switch is
// off.
bool Gen2Model::isStoredSwitchOn()
{
    StatusBytes status{};
    double levelDb = 0.0;

    if (!isOnline() || !readStatus (status, levelDb))
        return false;

    for (const auto& bit : description.storedSwitch)
        if (bit.has_value() && (status[static_cast<size_t> (bit->byte)] & bit->mask) != 0)
            return true;

    return false;
}

//==============================================================================
int Gen2Model::getDelayHeadroom()
{
    return delayHeadroom (description.maxDelayMs);
}

// Answers from memory, giving the same value through the reference and as the result; the device
// is not asked.
int Gen2Model::getCrossover (int& hz)
{
    hz = crossover;
    return crossover;
}

bool Gen2Model::setCrossover (int hz, bool noStore)
{
    // Stored before the request, so a failed exchange still leaves the new value remembered.
    if (!noStore)
        crossover = hz;

    return link.transact ([hz] (KNetTransaction& t, int address) { KNetRequests::setCrossover (t, address, hz); });
}

bool Gen2Model::getLatency (double& seconds)
{
    seconds = latencySeconds;
    return true;
}

//==============================================================================
bool Gen2Model::sendStoreRequest()
{
    return link.transactBytes (KNetRequests::Opcode::flash, {storeSub, 0x00});
}

bool Gen2Model::storeSettingsWithLevelOffset (int, float offsetDb)
{
    if (!isOnline())
        return false;

    // The order matters: the offset level must be in force when the store request arrives. With
    // level -10 and an offset of 3 the device is given -7 to store, while the member stays at -10
    // because of noStore. The result tells only how the store request went.
    setLevel (level + offsetDb, true);
    return sendStoreRequest();
}

bool Gen2Model::storeSettings()
{
    return sendStoreRequest();
}

// Clears only what the device has stored; the values remembered here stay and would go out again
// with the next send.
bool Gen2Model::factoryReset()
{
    return link.transactBytes (KNetRequests::Opcode::flash, {factoryResetSub, factoryResetValue});
}

// Sensitivity 0 gives -75, 1 gives -68, and any other value, negative ones included, gives -61.
int Gen2Model::powerSavingThreshold (int sensitivity)
{
    if (sensitivity == 0)
        return thresholdHighDbu;

    return sensitivity == 1 ? thresholdMediumDbu : thresholdLowDbu;
}

bool Gen2Model::setPowerSaving (int delayMinutes, int sensitivity)
{
    // The threshold follows only a delay that the device took.
    if (!link.transact ([delayMinutes] (KNetTransaction& t, int address)
                        { KNetRequests::setPowerSavingDelay (t, address, delayMinutes); }))
        return false;

    // If this second exchange fails the result is false although the new delay is already in
    // place.
    const int threshold = powerSavingThreshold (sensitivity);
    return link.transact ([threshold] (KNetTransaction& t, int address)
                          { KNetRequests::setPowerSavingThreshold (t, address, threshold); });
}

bool Gen2Model::setLedDisabled (bool disabled)
{
    return link.transactBytes (KNetRequests::Opcode::powerSaving, {ledSub, static_cast<uint8_t> (disabled ? 1 : 0)});
}

bool Gen2Model::setStartupLevel (double dB)
{
    // 0 dB at most: the field holds no gain above unity.
    const auto gain = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::gainQ23 (dB)));

    if (!link.transactBytes (KNetRequests::Opcode::dspParameter,
                             {KNetRequests::DspSub::gain, gainStartupLevel, gain[0], gain[1], gain[2]}))
        return false;

    // This is the request that storeSettings sends, not one for the start-up level alone. Where it
    // is sent, its outcome is the result, so false can also mean that the level was taken but not
    // stored.
    return description.storesAfterStartupLevel ? sendStoreRequest() : true;
}

bool Gen2Model::setOptionalGain (float dB, bool noStore)
{
    // Memory keeps whole dB while the request carries the exact value: 2.7 is sent as 2.7 but
    // remembered as 2.
    if (!noStore)
        optionalGain = SetupText::truncateToInt (dB);

    return link.transact ([dB] (KNetTransaction& t, int address)
                          { KNetRequests::setOptionalGainGen2 (t, address, dB); });
}

// Fills dB from the remembered whole number and returns false regardless, so false must not be
// read as "dB was left unset".
bool Gen2Model::getOptionalGain (float& dB)
{
    dB = static_cast<float> (optionalGain);
    return false;
}

//==============================================================================
bool Gen2Model::importMonitorCalibrationText (juce::InputStream& stream)
{
    const auto result = CalibrationTextResult::read (stream);

    // Leaves before the first member is written, so an unreadable stream keeps the present
    // calibration whole.
    if (!result.isReadable)
        return false;

    ResultMapping::storeTextDelayAndLevel (result, delay, level);

    ResultMapping::storeTextNotches (filterBank, result, monitorTextNotches);
    ResultMapping::storeTextShelves (filterBank, result);
    // Indices count from 0, so this starts at the seventh notch. Without it, notches of an earlier
    // calibration would stay active beside the new ones.
    filterBank.clearGainsFrom (FilterKind::notch, monitorTextNotches);
    calibrationStatusFlag = ResultMapping::calibratedFromText;
    return true;
}

bool Gen2Model::importMonitorRoomFitResult (const juce::var& object)
{
    const auto result = RoomFitResult::read (object);

    if (!result.isReadable)
        return false;

    ResultMapping::storeRoomFitDelayAndLevel (result, delay, level);
    ResultMapping::storeRoomFitShelves (filterBank, result.filters);
    // The inner call runs first, and its result is the first index to clear: if it returns 5,
    // notches 0 to 4 keep what was just stored and those from 5 on lose their gain.
    filterBank.clearGainsFrom (FilterKind::notch, ResultMapping::storeNotchesBoostFirst (filterBank, result.filters));
    calibrationStatusFlag = ResultMapping::calibratedFromRoomFit;
    return true;
}

//==============================================================================
void Gen2Model::sendInit()
{
    // Uses send rather than transact, so no reply is read and a failure goes unreported; the two
    // requests below work likewise.
    link.send ([] (KNetTransaction& t, int address) { KNetRequests::requestInit (t, address); });
}

void Gen2Model::sendBassManagementBypassOff()
{
    link.send ([] (KNetTransaction& t, int address) { KNetRequests::setBassManagementBypass (t, address, false); });
}

void Gen2Model::sendFullBandCrossover()
{
    // The value 1 stands for full band. The crossover member is not touched, so the remembered
    // frequency can be sent again afterwards.
    link.send ([] (KNetTransaction& t, int address) { KNetRequests::setCrossover (t, address, 1); });
}
