#include "devices/Gen1MonitorModel.h"

#include "devices/results/ResultMapping.h"

#include "devices/ValueLimits.h"
#include "devices/results/OptimiserResult.h"
#include "devices/sections/SetupText.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
using Kind = FilterKind;

constexpr uint8_t opInputSelect = KNetProtocol::Opcode::aesChannelPair; // [addr] 0x0D x y
constexpr uint8_t opIndication = KNetProtocol::Opcode::indication;      // [addr] 0x2B flags
constexpr uint8_t indicationMeasuring = 0x0C;                           // sent before a measurement
constexpr uint8_t indicationMeasurementEnd = 0x05;                      // sent by the revised three-way after it
constexpr uint8_t storeSub = 0x17;                                      // [addr] 0x15 0x17 0x02: store the settings
constexpr uint8_t storeValue = 0x02;
constexpr uint8_t startupLevelSelector = 0x05; // [addr] 0x10 0x01 0x05 g2 g1 g0
constexpr int fullBandHz = 1;                  // the crossover value of full band
constexpr int defaultCrossoverHz = 85;

constexpr int statusFirstByte = 2; // reply bytes 2 to 5: status bytes 0 to 3
constexpr int statusByteCount = 4;
constexpr int storedSwitchMask = 0x01; // status byte 0: the stored-settings switch
constexpr float statusLevelOffset = 8191.0f;
constexpr float statusLevelUnit = 256.0f;

constexpr int latencyFirstByte = 2; // reply bytes 2 to 4: microseconds, high byte first
constexpr uint32_t minLatencyMicroseconds = 15210;
constexpr uint8_t latencyRefusedByte2 = 0x10; // a refusal carrying this at byte 2 (or the next one
constexpr uint8_t latencyRefusedByte3 = 0x11; // at byte 3) means the device has no latency to give

constexpr int powerSavingCodeByte = 2; // reply: code, 0x00, delay
constexpr int powerSavingDelayByte = 4;
constexpr int maxPowerSavingDelay = 0xFF; // one byte on the wire
constexpr uint8_t powerSavingCodeMedium = 0x10;
constexpr uint8_t powerSavingCodeLow = 0x30;

constexpr int muteSettleMs = 60;         // between the two mute states after "no input"
constexpr int measurementSettleMs = 200; // with the master level down, before the measurement level
constexpr int storeSettleMs = 100;       // after the two-way's store request
constexpr float measurementMuteLevelDb = -130.0f;
constexpr double referenceNoiseOffsetDb = -8.0;

// Where the room-fit result's "NOTCH" entries go, in list order: notches 2, 4, 1, 3, then 5 and 6
// for the six-notch monitors (the four-notch ones have no place for a fifth entry).
constexpr int roomFitNotchPlaces[] = {1, 3, 0, 2, 4, 5};
constexpr int numRoomFitNotchPlaces = static_cast<int> (std::size (roomFitNotchPlaces));
} // namespace

Gen1MonitorModel::Gen1MonitorModel (const Description& descriptionToUse)
    : description (descriptionToUse), filterBank (descriptionToUse.filters)
{
    className = description.className;
    crossover = defaultCrossoverHz;
}

Gen1MonitorModel::Gen1MonitorModel (const Gen1MonitorModel& other, bool copyCalibration)
    : AcousticModel (other, copyCalibration), description (other.description), filterBank (other.description.filters)
{
    className = description.className;
    crossover = other.crossover;

    if (copyCalibration)
        filterBank.copyFiltersFrom (other.filterBank);
}

//==============================================================================
SetupSectionTable Gen1MonitorModel::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel});

    if (description.revised)
        table.add ("Optional_Gain", SetupField::integer (optionalGain));

    addCommonKeys (table,
                   {CommonKey::delay, CommonKey::videoDelay, CommonKey::groupSensitivity, CommonKey::calibrationGroupId,
                    CommonKey::calibrationStatusFlag, CommonKey::input, CommonKey::input1Channel});
    table.add ("CrossoverFrequency(Hz)", SetupField::integer (crossover));

    // A "LP_Shelve:" or "HP_Shelve:" number other than 1 or 2, or a "Notch:" number outside the
    // monitor's notches, consumes its lines and stores nothing.
    filterBank.addSetupBlocks (table, description.filters.notchRateLine);
    return table;
}

//==============================================================================
std::pair<uint8_t, uint8_t> Gen1MonitorModel::inputSelectBytes (int mask)
{
    if (mask == DeviceModel::defaultInputSelect)
        return {0x00, 0x01};

    if (mask >= 0 && mask <= 3)
        return {0x01, static_cast<uint8_t> (mask)};

    return {0x01, 0x00};
}

bool Gen1MonitorModel::setInputSelect (int mask, bool, bool, bool send, bool noStore)
{
    if (!noStore)
        inputSelect = mask;

    if (!send || !isOnline())
        return false;

    // No input: the drivers are muted around the change, so that it makes no sound.
    if (mask == 0)
        setTestSignal (false, true, 0, false, false, false, true, true, true, 0, 0);

    const auto [x, y] = inputSelectBytes (mask);
    const bool taken = link.transactBytes (opInputSelect, {x, y});

    if (taken && mask == 0)
        muteWhileNoInput();

    return taken;
}

void Gen1MonitorModel::muteWhileNoInput()
{
    setTestSignal (false, false, 0, false, false, true, true, true, true, 0, 0);
    pause (muteSettleMs);
    setTestSignal (false, false, 0, false, false, true, false, false, false, 0, 0);
}

int Gen1MonitorModel::getAesChannel (int)
{
    return inputChannel[0];
}

bool Gen1MonitorModel::setAesChannels (int ch1, int, int, int, bool, bool)
{
    // The monitors have one digital input: its channel is kept whatever noStore says, and the
    // input select carries it to the device.
    inputChannel[0] = ch1;
    return false;
}

//==============================================================================
void Gen1MonitorModel::backupSettings()
{
    AcousticModel::backupSettings();
    crossoverBackup = crossover;
    optionalGainBackup = optionalGain;
}

void Gen1MonitorModel::restoreSettings()
{
    if (!hasBackup())
        return;

    AcousticModel::restoreSettings();
    crossover = crossoverBackup;
    optionalGain = optionalGainBackup;
}

//==============================================================================
bool Gen1MonitorModel::sendStartupRequests()
{
    if (!isOnline())
        return false;

    link.send ([] (KNetTransaction& t, int address) { KNetRequests::requestInit (t, address); });
    link.send ([] (KNetTransaction& t, int address) { KNetRequests::initGen1Dsp (t, address); });
    return true;
}

bool Gen1MonitorModel::initializeNode()
{
    return sendStartupRequests();
}

bool Gen1MonitorModel::sendAllSettings()
{
    flat = false;
    sendStartupRequests();
    setDelay (delay, false);
    setLevel (level, false);
    setOptionalGain (static_cast<float> (optionalGain), false); // nothing in the classes without one
    filterBank.sendStored (link);
    const bool crossoverTaken = setCrossover (crossover, false);

    if (description.sendAllEndsWithBypassOff)
        link.send ([] (KNetTransaction& t, int address) { KNetRequests::setBassManagementBypass (t, address, false); });

    return crossoverTaken;
}

void Gen1MonitorModel::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    setDelay (0.0, true);

    if (flat)
    {
        setLevel (0.0, true);
        setOptionalGain (0.0f, true);
    }

    filterBank.sendNeutral (link);
}

bool Gen1MonitorModel::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
        setFlat (true);

    if (fullBand)
        link.send ([] (KNetTransaction& t, int address) { KNetRequests::setBassManagementBypass (t, address, true); });

    double latency = 0.0;
    getLatency (latency); // the device is asked; the value is not used here

    link.sendBytes (opIndication, {indicationMeasuring});
    getEngine()->setMasterVolume (measurementMuteLevelDb);
    setInputSelect (0, false, false, true, true);
    setInputSelect (0, false, false, true, true);
    pause (measurementSettleMs);
    getEngine()->setMasterVolume (masterLevelDb);
    setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0);

    if (description.revised)
    {
        link.sendBytes (opIndication, {indicationMeasurementEnd});
        setCrossover (crossover, true);
    }

    return true;
}

bool Gen1MonitorModel::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                      bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int, int sineHz)
{
    // Noise plays with the optional gain neutralised (only the revised three-way has one).
    if (noise)
        setOptionalGain (0.0f, true);

    if (!isOnline())
        return false;

    const bool anySignal =
        noise || pinkNoise || sineTone || measurementMode || muteAll || muteWoofer || muteMiddle || muteTweeter;

    // The normal state: first the short form, and the idle state of the long form if the device
    // does not take it.
    if (!anySignal)
    {
        if (link.transactBytes (KNetRequests::Opcode::signalState, {0x00, 0x00, 0x00, 0x00}))
            return true;

        return link.transact (
            [reserved, sineHz] (KNetTransaction& t, int address)
            {
                KNetRequests::setSignalStateGen1 (t, address, false, false, reserved, false, false, false, false, false,
                                                  false, 0, sineHz);
            });
    }

    return link.transact (
        [&] (KNetTransaction& t, int address)
        {
            KNetRequests::setSignalStateGen1 (t, address, noise, pinkNoise, reserved, sineTone, measurementMode,
                                              muteAll, muteWoofer, muteMiddle, muteTweeter, 0, sineHz);
        });
}

bool Gen1MonitorModel::setReferenceNoise (bool on)
{
    setLevel (on ? level + referenceNoiseOffsetDb : level, true);
    return setTestSignal (false, on, 0, false, false, false, false, false, false, 0, 0);
}

//==============================================================================
bool Gen1MonitorModel::setLevel (double dB, bool noStore)
{
    return storeAndSendLevel (dB, noStore);
}

void Gen1MonitorModel::setCalibrationLevel (double dB)
{
    storeCalibrationLevel (dB);
}

bool Gen1MonitorModel::setDelay (double ms, bool noStore)
{
    return storeAndSendDelay (ms, noStore, maxDelayMs, true);
}

int Gen1MonitorModel::getDelayHeadroom()
{
    return delayHeadroom (maxDelayMs);
}

int Gen1MonitorModel::getCrossover (int& hz)
{
    hz = crossover;
    return crossover;
}

bool Gen1MonitorModel::setCrossover (int hz, bool noStore)
{
    if (!noStore)
        crossover = hz;

    return link.transact ([hz] (KNetTransaction& t, int address) { KNetRequests::setCrossoverGen1 (t, address, hz); });
}

//==============================================================================
double Gen1MonitorModel::statusLevelDb (int high, int low)
{
    const float gain = ((static_cast<float> (high) * statusLevelUnit + statusLevelOffset + static_cast<float> (low)) *
                        statusLevelUnit) /
                       static_cast<float> (KNetEncoding::q23FullScale);
    return static_cast<double> (20.0f * std::log10 (gain));
}

bool Gen1MonitorModel::readStatus (StatusBytes& status, double& levelDb)
{
    if (!link.transact ([] (KNetTransaction& t, int address) { KNetRequests::requestStatusGen1 (t, address); }))
        return false;

    if (!link.replyHolds (statusFirstByte + statusByteCount - 1))
    {
        juce::Logger::writeToLog ("Device " + getSerialText() + ": status reply too short; not read");
        return false;
    }

    for (int i = 0; i < statusByteCount; ++i)
        status[static_cast<size_t> (i)] = link.replyByte (statusFirstByte + i);

    // The revised three-way's status carries no level.
    if (!description.revised)
        levelDb = statusLevelDb (status[2], status[3]);

    return true;
}

bool Gen1MonitorModel::isStoredSwitchOn()
{
    StatusBytes status{};
    double levelDb = 0.0;
    return isOnline() && readStatus (status, levelDb) && (status[0] & storedSwitchMask) != 0;
}

bool Gen1MonitorModel::getLatency (double& seconds)
{
    seconds = defaultLatencySeconds;

    if (!isOnline())
        return true;

    if (!link.transact ([] (KNetTransaction& t, int address) { KNetRequests::readLatencyGen1 (t, address); }))
    {
        if (link.replyByte (2) == latencyRefusedByte2 || link.replyByte (3) == latencyRefusedByte3)
            seconds = 0.0;

        return true;
    }

    if (!link.replyHolds (latencyFirstByte + 2))
    {
        juce::Logger::writeToLog ("Device " + getSerialText() + ": latency reply too short; the default is used");
        return true;
    }

    const auto microseconds =
        KNetEncoding::fromField24 (link.replyByte (latencyFirstByte), link.replyByte (latencyFirstByte + 1),
                                   link.replyByte (latencyFirstByte + 2));

    if (microseconds >= minLatencyMicroseconds)
        seconds = microseconds / 1.0e6;

    return true;
}

//==============================================================================
bool Gen1MonitorModel::sendStoreRequest()
{
    return link.transactBytes (KNetRequests::Opcode::flash, {storeSub, storeValue});
}

bool Gen1MonitorModel::storeSettings()
{
    return sendStoreRequest();
}

bool Gen1MonitorModel::storeSettingsWithLevelOffset (int, float offsetDb)
{
    if (!isOnline())
        return false;

    setLevel (level + offsetDb, true);
    return sendStoreRequest();
}

void Gen1MonitorModel::sendStartupLevel (double dB)
{
    const auto gain = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::gainQ23 (dB)));
    link.sendBytes (KNetRequests::Opcode::dspParameter,
                    {KNetRequests::DspSub::gain, startupLevelSelector, gain[0], gain[1], gain[2]});
}

bool Gen1MonitorModel::setStartupLevel (double dB)
{
    startupLevel = static_cast<float> (ValueLimits{}.finite (dB));

    if (!isOnline())
        return false;

    startupLevel = std::min (startupLevel, 0.0f);
    sendStartupLevel (startupLevel);

    // The device's answer is not read, so the result never claims that the level was taken.
    return false;
}

bool Gen1MonitorModel::factoryReset()
{
    if (!isOnline())
        return false;

    // Neutral filters and the video delay alone, then the 0 dB start-up level; nothing is stored.
    setFlat (false);
    sendStartupLevel (0.0);

    return description.fullBandBeforeStore ? factoryResetFullBandFirst() : factoryResetStoringFirst();
}

bool Gen1MonitorModel::factoryResetStoringFirst()
{
    // The device's memory takes the neutral state with the crossover last sent; full band is
    // then set and replaced at once by the stored crossover.
    sendStoreRequest();
    pause (storeSettleMs);

    if (!setCrossover (fullBandHz, true))
        return false;

    setCrossover (crossover, true);
    return true;
}

bool Gen1MonitorModel::factoryResetFullBandFirst()
{
    if (description.revised)
    {
        link.send ([] (KNetTransaction& t, int address) { KNetRequests::setPowerSavingGen1 (t, address, 0, 0); });
        link.send ([] (KNetTransaction& t, int address) { KNetRequests::setOptionalGainGen1 (t, address, 0.0f); });
    }

    // The device's memory takes full band; the live crossover comes back only once it stored.
    setCrossover (fullBandHz, true);

    if (!sendStoreRequest())
        return false;

    setCrossover (crossover, true);
    return true;
}

//==============================================================================
uint8_t Gen1MonitorModel::powerSavingCode (int sensitivity)
{
    if (sensitivity <= 0)
        return 0x00;

    return sensitivity == 1 ? powerSavingCodeMedium : powerSavingCodeLow;
}

bool Gen1MonitorModel::getPowerSaving (int& delayMinutes, int& sensitivityCode)
{
    if (!description.revised)
        return false;

    if (!link.transact ([] (KNetTransaction& t, int address) { KNetRequests::readPowerSavingGen1 (t, address); }))
        return false;

    if (!link.replyHolds (powerSavingDelayByte))
    {
        juce::Logger::writeToLog ("Device " + getSerialText() + ": power-saving reply too short; not read");
        return false;
    }

    sensitivityCode = link.replyByte (powerSavingCodeByte);
    delayMinutes = link.replyByte (powerSavingDelayByte);
    return true;
}

bool Gen1MonitorModel::setPowerSaving (int delayMinutes, int sensitivity)
{
    if (!description.revised || !isOnline())
        return false;

    // A negative value keeps the device's own: it is read first.
    int currentDelay = 0, currentCode = 0;
    const bool currentKnown = getPowerSaving (currentDelay, currentCode);

    if (!currentKnown && (delayMinutes < 0 || sensitivity < 0))
    {
        // Without the device's values there is nothing to keep; made-up ones would change it.
        juce::Logger::writeToLog ("Device " + getSerialText() +
                                  ": power saving not read back; the setting that should stay is unknown, not sent");
        return false;
    }

    // The delay travels in one byte: a longer one is held at the longest rather than wrapped round
    // to a short one.
    const int sentDelay = delayMinutes >= 0 ? std::min (delayMinutes, maxPowerSavingDelay) : currentDelay;
    const int sentCode = sensitivity >= 0 ? powerSavingCode (sensitivity) : currentCode;

    return link.transact ([sentDelay, sentCode] (KNetTransaction& t, int address)
                          { KNetRequests::setPowerSavingGen1 (t, address, sentDelay, sentCode); });
}

bool Gen1MonitorModel::setOptionalGain (float dB, bool noStore)
{
    if (!description.revised)
        return false;

    if (!noStore)
        optionalGain = SetupText::truncateToInt (dB);

    return link.transact ([dB] (KNetTransaction& t, int address)
                          { KNetRequests::setOptionalGainGen1 (t, address, dB); });
}

bool Gen1MonitorModel::getOptionalGain (float& dB)
{
    if (description.revised)
        dB = static_cast<float> (optionalGain);

    return false;
}

//==============================================================================
bool Gen1MonitorModel::importCalibrationText (juce::InputStream& stream)
{
    const auto result = CalibrationTextResult::read (stream);

    if (!result.isReadable)
        return false;

    ResultMapping::storeTextDelayAndLevel (result, delay, level);

    // Values are kept as the optimiser gave them; the setters limit them when they are sent.
    // The keys of notches this monitor does not have change nothing.
    ResultMapping::storeTextNotches (filterBank, result, filterBank.count (Kind::notch));
    ResultMapping::storeTextShelves (filterBank, result);
    calibrationStatusFlag = ResultMapping::calibratedFromText;
    return true;
}

bool Gen1MonitorModel::importRoomFitResult (const juce::var& object)
{
    const auto result = RoomFitResult::read (object);

    if (!result.isReadable)
        return false;

    ResultMapping::storeRoomFitDelayAndLevel (result, delay, level);
    ResultMapping::storeRoomFitShelves (filterBank, result.filters);

    const int numPlaces = std::min (numRoomFitNotchPlaces, filterBank.count (Kind::notch));
    int notchesTaken = 0;

    for (const auto& filter : result.filters)
    {
        if (filter.type != RoomFitResult::notchType)
            continue;

        if (notchesTaken < numPlaces)
            filterBank.storeImported (Kind::notch, roomFitNotchPlaces[notchesTaken], filter.frequencyHz, filter.gainDb,
                                      filter.q);
        else
            juce::Logger::writeToLog ("Device " + getSerialText() + ": calibration notch " +
                                      juce::String (notchesTaken + 1) + " has no place in a " + className +
                                      "; ignored");
        ++notchesTaken;
    }

    calibrationStatusFlag = ResultMapping::calibratedFromRoomFit;
    return true;
}
