#include "devices/models/SubwooferGen2.h"

#include "devices/ValueLimits.h"
#include "devices/results/ResultMapping.h"
#include "devices/sections/SetupText.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

namespace
{
using Bytes3 = std::array<uint8_t, 3>;

constexpr int notchSampleRate = 12000;
constexpr float defaultNotchHz = 40.0f;
constexpr int defaultCrossoverHz = 85;

// The crossover the device runs at in the measurement state, for noise and for a full band.
constexpr int measurementCrossoverHz = 120;

// The pause after the delay of sendAllSettings, which the device needs before the next request.
constexpr int settleAfterDelayMs = 40;

// Input routing: [addr] 0x40 0x00 m b c (main input), then [addr] 0x40 0x01 m e d (LFE input).
constexpr uint8_t opInputRouting = KNetProtocol::Opcode::inputRouting;
constexpr uint8_t mainInput = 0x00;
constexpr uint8_t lfeInput = 0x01;
constexpr int numMasks = 8;

// [addr] 0x42 0x00 v: the multichannel digital input used with the Q901A (1) or Q901B (2) interface.
constexpr uint8_t opMultiChannelAes = KNetProtocol::Opcode::multiChannelAes;
constexpr uint8_t multiChannelWithQ901A = 0x12;
constexpr uint8_t multiChannelWithQ901B = 0x18;

// The routing that setMultiChannelAes stores with a mode other than 0: LFE on channel B, both
// digital channels in, and channel 3 on input 1.
constexpr int multiChannelMask = 3;
constexpr int multiChannelInput1Channel = 3;

// LFE +10 dB: [addr] 0x3E 0x00 (0x0A on, 0x00 off).
constexpr uint8_t lfePlus10On = 0x0A;

// The subwoofer's own noise signal state: [addr] 0x05 m f 0x00 0x00 L1 L2 L3 0x00 0x00 0x55 0x00 0x02 0xDA.
constexpr uint8_t pinkNoiseMode = 0x04;
constexpr uint8_t noiseMode = 0x08;
constexpr uint8_t flagActive = 0x80;
constexpr uint8_t flagMuteTweeter = 0x04;
constexpr uint8_t flagMuteMiddle = 0x08;
constexpr uint8_t flagMuteWoofer = 0x10;
constexpr uint8_t flagMuteAll = 0x1C;
constexpr uint8_t activeLevel = 0x16;      // the level field's low byte in every active state without a noise value
constexpr uint8_t noiseFrequencyHz = 0x55; // the frequency field: 85 Hz
constexpr uint8_t trailerHigh = 0x02, trailerLow = 0xDA;

// The measurement signal state: mode 5 (the adapter records the microphone), 400 Hz.
constexpr uint8_t measurementFrequencyHigh = 0x01, measurementFrequencyLow = 0x90;

/** Both requests of the input routing for one mask and LFE channel. */
struct Routing
{
    Bytes3 main, lfe;
};

/** One mask: its routing with the LFE on no digital channel (or another value), on channel A
    and on channel B. A digital channel that carries the LFE moves from the main to the LFE input. */
struct RoutingRow
{
    Routing other, lfeOnA, lfeOnB;
};

constexpr RoutingRow sameForAnyLfe (Routing r)
{
    return {r, r, r};
}

using RoutingColumn = std::array<std::optional<RoutingRow>, numMasks>;

// Masks 0 to 7 (A = 1, B = 2, analog = 4) without modeA.
constexpr RoutingColumn routingWithoutModeA{{
    sameForAnyLfe ({{0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}}),
    RoutingRow{{{0x02, 0x00, 0x01}, {0x02, 0x00, 0x00}},
               {{0x02, 0x00, 0x00}, {0x02, 0x00, 0x01}},
               {{0x02, 0x00, 0x01}, {0x02, 0x00, 0x00}}},
    RoutingRow{{{0x02, 0x00, 0x02}, {0x02, 0x00, 0x00}},
               {{0x02, 0x00, 0x02}, {0x02, 0x00, 0x00}},
               {{0x02, 0x00, 0x00}, {0x02, 0x00, 0x02}}},
    RoutingRow{{{0x02, 0x00, 0x03}, {0x02, 0x00, 0x00}},
               {{0x02, 0x00, 0x02}, {0x02, 0x00, 0x01}},
               {{0x02, 0x00, 0x01}, {0x02, 0x00, 0x02}}},
    sameForAnyLfe ({{0x01, 0x02, 0x00}, {0x01, 0x01, 0x00}}),
    RoutingRow{{{0x04, 0x02, 0x01}, {0x04, 0x01, 0x00}},
               {{0x04, 0x02, 0x00}, {0x04, 0x01, 0x01}},
               {{0x04, 0x02, 0x01}, {0x04, 0x01, 0x00}}},
    RoutingRow{{{0x04, 0x02, 0x02}, {0x04, 0x01, 0x00}},
               {{0x04, 0x02, 0x02}, {0x04, 0x01, 0x00}},
               {{0x04, 0x02, 0x00}, {0x04, 0x01, 0x02}}},
    RoutingRow{{{0x04, 0x02, 0x03}, {0x04, 0x01, 0x00}},
               {{0x04, 0x02, 0x02}, {0x04, 0x01, 0x01}},
               {{0x04, 0x02, 0x01}, {0x04, 0x01, 0x02}}},
}};

// Masks 0 to 4 with modeA; masks 5 to 7 have no routing there.
constexpr RoutingColumn routingWithModeA{{
    sameForAnyLfe ({{0x03, 0x00, 0x00}, {0x03, 0x00, 0x00}}),
    RoutingRow{{{0x03, 0x02, 0x01}, {0x03, 0x00, 0x00}},
               {{0x03, 0x02, 0x00}, {0x03, 0x01, 0x01}},
               {{0x03, 0x02, 0x01}, {0x03, 0x00, 0x00}}},
    RoutingRow{{{0x03, 0x02, 0x02}, {0x03, 0x00, 0x00}},
               {{0x03, 0x02, 0x02}, {0x03, 0x00, 0x00}},
               {{0x03, 0x02, 0x00}, {0x03, 0x01, 0x02}}},
    RoutingRow{{{0x03, 0x02, 0x03}, {0x03, 0x01, 0x00}},
               {{0x03, 0x02, 0x02}, {0x03, 0x01, 0x01}},
               {{0x03, 0x02, 0x01}, {0x03, 0x01, 0x02}}},
    sameForAnyLfe ({{0x03, 0x02, 0x00}, {0x03, 0x01, 0x00}}),
    std::nullopt,
    std::nullopt,
    std::nullopt,
}};

/** The routing of a mask (nothing for a mask without one). */
std::optional<Routing> findRouting (int mask, bool modeA, int lfeChannel)
{
    if (mask < 0 || mask >= numMasks)
        return std::nullopt;

    const auto& row = (modeA ? routingWithModeA : routingWithoutModeA)[static_cast<size_t> (mask)];

    if (!row.has_value())
        return std::nullopt;

    if (lfeChannel == SubwooferGen2::lfeOnChannelA)
        return row->lfeOnA;

    return lfeChannel == SubwooferGen2::lfeOnChannelB ? row->lfeOnB : row->other;
}

/** The flags byte of the noise frame: 0x80 with the mute bits. The bits are combined, not
    added: "mute all" (0x1C) already holds the three driver bits, so together with one of them it
    stays 0x9C, as the generation's own signal-state request builds it. */
uint8_t muteFlags (bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter)
{
    uint8_t flags = flagActive;

    if (muteTweeter)
        flags |= flagMuteTweeter;
    if (muteMiddle)
        flags |= flagMuteMiddle;
    if (muteWoofer)
        flags |= flagMuteWoofer;
    if (muteAll)
        flags |= flagMuteAll;

    return flags;
}

/** The noise's level field: 0x000016, or with pink noise the noise value (its low byte when it is
    above 0, its low 24 bits when it is below 0). */
std::array<uint8_t, 3> noiseLevelField (bool pinkNoise, int noiseVariant)
{
    if (!pinkNoise || noiseVariant == 0)
        return {0x00, 0x00, activeLevel};

    const auto bits = static_cast<uint32_t> (noiseVariant);

    if (noiseVariant > 0)
        return {0x00, 0x00, static_cast<uint8_t> (bits & 0xFF)};

    return {static_cast<uint8_t> ((bits >> 16) & 0xFF), static_cast<uint8_t> ((bits >> 8) & 0xFF),
            static_cast<uint8_t> (bits & 0xFF)};
}

constexpr Gen2FilterBank::Layout subwooferFilters()
{
    Gen2FilterBank::Layout layout;
    layout.sampleRate = notchSampleRate;
    layout.numShelves = 0;
    layout.numNotches = SubwooferGen2::numNotches;
    layout.firstNotchFilterNumber = 0;
    // At most +3 dB; the Q has no upper limit and one of 0 or below is stored and sent as 1,
    // while the caller's own value is left as it was.
    layout.notchLimits = {3.0f, static_cast<float> (ValueLimits::unlimited), 1.0f, false};
    layout.notchFrequency = defaultNotchHz;
    layout.shelfReadBack = Gen2FilterBank::RateReadBack::none;
    layout.notchReadBack = Gen2FilterBank::RateReadBack::assumeAndAsk;
    return layout;
}

constexpr Gen2Model::Description subwooferDescription()
{
    Gen2Model::Description d;
    d.className = "SubwooferGen2";
    d.filters = subwooferFilters();
    d.maxDelayMs = 200.0;
    d.flatSendsZeroDelay = true;
    d.defaultCrossoverHz = defaultCrossoverHz;
    d.storedSwitch = {Gen2Model::StatusBit{0, 0x80}, Gen2Model::StatusBit{3, 0x01}};
    d.storesAfterStartupLevel = true;
    d.inputSelect = nullptr; // two requests of its own
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto subwooferFacts = subwooferDescription();
} // namespace

const Gen2Model::Description SubwooferGen2::description = subwooferFacts;

SubwooferGen2::SubwooferGen2() : Gen2Model (description) {}

SubwooferGen2::SubwooferGen2 (const SubwooferGen2& other, bool copyCalibration)
    : Gen2Model (other, copyCalibration), phasePartner (other.phasePartner), analogHighPass (other.analogHighPass),
      phase (copyCalibration ? other.phase : 0), lfePlus10Db (other.lfePlus10Db), lfeChannel (other.lfeChannel),
      lfeCrossover (other.lfeCrossover), multiChannelAes (other.multiChannelAes)
{
    // Without calibration the notches are the defaults at rate 0: getNotch asks the device first.
    if (!copyCalibration)
        getFilterBank().resetToDefaults (0);

    appliedCrossover = crossover;
    appliedPhase = phase;
    lastDelayRequest = 0.0;
}

//==============================================================================
SetupSectionTable SubwooferGen2::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel});
    table.add ("Optional_Gain", SetupField::integer (optionalGain));
    addCommonKeys (table, {CommonKey::delay, CommonKey::videoDelay, CommonKey::groupSensitivity,
                           CommonKey::subwooferGroupId, CommonKey::calibrationStatusFlag, CommonKey::input});
    table.add ("CrossoverFrequency(Hz)", SetupField::integer (crossover));
    table.add ("Phase(degrees)", SetupField::integer (phase));
    table.add ("PhaseCalibratedWith", SetupField::text (phasePartner));
    table.add ("LFE_+10", SetupField::integer (lfePlus10Db));
    table.add ("LFE_Channel", SetupField::integer (lfeChannel));
    table.add ("LFE_CrossoverFrequency(Hz)", SetupField::integer (lfeCrossover));
    addCommonKeys (table, {CommonKey::input1Channel});
    table.add ("MultiChannel_AES_EBU", SetupField::integer (multiChannelAes));
    getFilterBank().addSetupBlocks (table, FilterSet::NotchRateLine::read);
    table.addReadOnly ("Crossover_Frequency", SetupField::integer (crossover));
    return table;
}

bool SubwooferGen2::readSetupSection (juce::InputStream& stream)
{
    const bool ended = makeSectionTable().read (stream);
    appliedCrossover = crossover;
    appliedPhase = phase;
    return ended;
}

//==============================================================================
bool SubwooferGen2::setInputSelect (int mask, bool modeA, bool, bool send, bool noStore)
{
    if (!noStore)
        inputSelect = mask;

    const auto routing = findRouting (mask, modeA, lfeChannel);

    if (!send || !routing.has_value() || !isOnline())
        return false;

    const auto& main = routing->main;
    const auto& lfe = routing->lfe;
    const bool mainSent = link.sendBytes (opInputRouting, {mainInput, main[0], main[1], main[2]});
    return link.sendBytes (opInputRouting, {lfeInput, lfe[0], lfe[1], lfe[2]}) && mainSent;
}

int SubwooferGen2::getAesChannel (int input)
{
    return input == 1 ? inputChannel[0] : 0;
}

bool SubwooferGen2::setAesChannels (int ch1, int, int, int, bool, bool)
{
    // Stored whatever noStore says: the subwoofer has one digital input channel of its own.
    setInputChannels (ch1, 0, 0, 0);
    return false; // nothing is sent
}

void SubwooferGen2::backupSettings()
{
    backupCommon();
    phaseBackup = phase;
}

void SubwooferGen2::restoreSettings()
{
    restoreCommon();

    if (phaseBackup.has_value())
        phase = *phaseBackup;
}

//==============================================================================
bool SubwooferGen2::sendAllSettings()
{
    flat = false;
    sendInit();

    setDelay (delay, false);
    pause (settleAfterDelayMs);

    setLevel (level, false);
    setOptionalGain (static_cast<float> (optionalGain), false);
    setAesChannels (inputChannel[0], inputChannel[1], inputChannel[2], inputChannel[3], true, false);
    setMultiChannelAes (multiChannelAes, false);
    const bool crossoverTaken = setCrossover (crossover, false);
    setAnalogHighPass (analogHighPass, false);
    setPhase (phase, false);
    setLfeRouting (lfeChannel, lfeCrossover, lfePlus10Db != 0, lfeRedirect != 0, lfeRedirectChannel, false);
    getFilterBank().sendStored (link);
    sendBassManagementBypassOff();
    return crossoverTaken;
}

bool SubwooferGen2::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
        setFlat (true);

    // The subwoofer's widest band is its 120 Hz crossover.
    if (fullBand)
        link.send ([] (KNetTransaction& t, int address)
                   { KNetRequests::setCrossover (t, address, measurementCrossoverHz); });

    getEngine()->setMasterVolume (masterLevelDb);

    if (isOnline())
    {
        sendSubwooferCrossover (measurementCrossoverHz);
        link.send (
            [] (KNetTransaction& t, int address)
            {
                t.startRequest (static_cast<uint8_t> (address), KNetRequests::Opcode::signalState);

                for (const uint8_t byte :
                     {KNetRequests::measurementSignalMode, flagActive, uint8_t{0x00}, uint8_t{0x00}, uint8_t{0x00},
                      uint8_t{0x00}, activeLevel, uint8_t{0x00}, measurementFrequencyHigh, measurementFrequencyLow,
                      uint8_t{0x00}, trailerHigh, trailerLow})
                    t.putByte (byte);

                t.finishRequest();
                t.expectCaptureStream(); // the measurement signal starts the microphone's stream
            });
    }

    return true;
}

bool SubwooferGen2::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                   bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant,
                                   int sineHz)
{
    if (!beginTestSignal (noise))
        return false;

    if (measurementMode)
        sendSubwooferCrossover (measurementCrossoverHz);
    else if (!noise)
        sendSubwooferCrossover (appliedCrossover);

    if (noise)
    {
        const auto levelField = noiseLevelField (pinkNoise, noiseVariant);
        return link.transactBytes (KNetRequests::Opcode::signalState,
                                   {pinkNoise ? pinkNoiseMode : noiseMode,
                                    muteFlags (muteAll, muteWoofer, muteMiddle, muteTweeter), 0x00, 0x00, levelField[0],
                                    levelField[1], levelField[2], 0x00, 0x00, noiseFrequencyHz, 0x00, trailerHigh,
                                    trailerLow});
    }

    return link.transact (
        [&] (KNetTransaction& t, int address)
        {
            KNetRequests::setSignalStateGen2 (t, address, false, pinkNoise, reserved, sineTone, measurementMode,
                                              muteAll, muteWoofer, muteMiddle, muteTweeter, 0, false, noiseVariant,
                                              sineHz);
        });
}

void SubwooferGen2::sendSubwooferCrossover (int hz)
{
    link.send ([hz] (KNetTransaction& t, int address) { KNetRequests::setSubwooferCrossover (t, address, hz); });
}

//==============================================================================
double SubwooferGen2::getPhaseDelayMs() const
{
    return phaseToDelayMs (appliedPhase, appliedCrossover);
}

bool SubwooferGen2::setDelay (double ms, bool noStore)
{
    const ValueLimits range{0.0, description.maxDelayMs, 0.0};
    ms = range.finite (ms);

    if (!noStore)
        delay = range.apply (ms);

    lastDelayRequest = ms;

    if (!isOnline())
        return false;

    setPolarityInverted (appliedPhase < 0, noStore);

    // Phase delay, the argument (not the clamped value) and the video delay, clamped as a whole.
    const auto wanted = flat ? 0.0f : static_cast<float> (getPhaseDelayMs() + ms + videoDelay);
    const auto sent = range.apply (wanted);
    return link.transact ([sent] (KNetTransaction& t, int address)
                          { KNetRequests::setDelaySamples (t, address, sent); });
}

int SubwooferGen2::getDelayHeadroom()
{
    return SetupText::truncateToInt (description.maxDelayMs - delay - getPhaseDelayMs());
}

bool SubwooferGen2::setCrossover (int hz, bool noStore)
{
    if (!noStore)
        crossover = hz;

    appliedCrossover = hz;

    if (!isOnline())
        return false;

    if (hz == crossoverFullBand)
        link.sendBytes (opInputRouting, {mainInput, 0x00, 0x00, 0x00});

    // The input routing is sent again.
    setInputSelect (inputSelect, false, false, true, noStore);

    const bool highPassOn = hz == crossoverWithHighPass;

    if (highPassOn)
        appliedCrossover = defaultCrossoverHz;

    sendSubwooferCrossover (highPassOn ? defaultCrossoverHz : (hz == crossoverFullBand ? measurementCrossoverHz : hz));
    const bool highPassTaken = setAnalogHighPass (highPassOn ? 1 : 0, noStore);

    // The phase delay follows the new crossover.
    setDelay (lastDelayRequest, noStore);
    return highPassTaken;
}

bool SubwooferGen2::setAnalogHighPass (int on, bool noStore)
{
    if (!noStore)
        analogHighPass = on;

    return link.transact ([on] (KNetTransaction& t, int address)
                          { KNetRequests::setAnalogHighPass (t, address, on != 0); });
}

bool SubwooferGen2::setPhase (int degrees, bool noStore)
{
    if (!noStore)
        phase = degrees;

    appliedPhase = degrees;

    if (!isOnline())
        return false;

    return setDelay (lastDelayRequest, noStore);
}

void SubwooferGen2::setPhaseCalibratedWith (const juce::String& serialText)
{
    // The text is one line of the setup file: line breaks in it would end the line early.
    phasePartner = SetupText::oneLine (serialText);
}

bool SubwooferGen2::setPolarityInverted (bool inverted, bool noStore)
{
    polarityInverted = inverted;

    // The inversion lives in the first notch's section, which is sent again.
    if (isOnline())
        getFilterBank().resend (link, FilterKind::notch, 0, noStore);

    return false;
}

bool SubwooferGen2::getPolarityInverted (bool& inverted)
{
    inverted = polarityInverted;
    return false;
}

//==============================================================================
void SubwooferGen2::getLfeRouting (int& channel, int& crossoverHz, int& plus10dB, int&, int&)
{
    channel = lfeChannel;
    crossoverHz = lfeCrossover;
    plus10dB = lfePlus10Db;
}

bool SubwooferGen2::setLfeRouting (int channel, int crossoverHz, bool plus10dB, bool, int, bool noStore)
{
    // Stored whatever noStore says; the redirect is not the subwoofer's.
    lfeChannel = channel;
    lfeCrossover = crossoverHz;
    lfePlus10Db = plus10dB ? 1 : 0;

    if (!isOnline())
        return false;

    // A digital input is routed again, so that the LFE channel moves to the LFE input.
    if (inputSelect >= 1 && inputSelect <= 3)
        setInputSelect (inputSelect, false, false, true, noStore);

    return link.sendBytes (KNetRequests::Opcode::lfePlus10Db, {0x00, plus10dB ? lfePlus10On : uint8_t{0x00}});
}

bool SubwooferGen2::setMultiChannelAes (int mode, bool noStore)
{
    if (!noStore)
    {
        multiChannelAes = mode;

        if (mode != 0)
        {
            lfeChannel = lfeOnChannelB;
            setInputSelect (multiChannelMask, false, false, false, false);
            setAesChannels (multiChannelInput1Channel, 0, 0, 0, false, false);
        }
    }

    if (!isOnline())
        return false;

    setLfeRouting (lfeChannel, lfeCrossover, lfePlus10Db != 0, lfeRedirect != 0, lfeRedirectChannel, noStore);

    const uint8_t value = mode == 1 ? multiChannelWithQ901A : (mode == 2 ? multiChannelWithQ901B : uint8_t{0x00});
    return link.transactBytes (opMultiChannelAes, {0x00, value});
}

bool SubwooferGen2::getMultiChannelAes (int& mode)
{
    mode = multiChannelAes;
    return true;
}

//==============================================================================
bool SubwooferGen2::importCalibrationText (juce::InputStream& stream)
{
    const auto result = CalibrationTextResult::read (stream);

    if (!result.isReadable)
        return false;

    // The time of flight is not the subwoofer's delay: any value gives 0.
    if (result.timeOfFlightSeconds.has_value())
        delay = 0.0;

    level = result.levelAfterShelfOffsets (level);

    auto& bank = getFilterBank();
    ResultMapping::storeTextNotches (bank, result, CalibrationTextResult::numNotches);
    bank.clearGainsFrom (FilterKind::notch, CalibrationTextResult::numNotches);
    calibrationStatusFlag = ResultMapping::calibratedFromText;
    return true;
}

bool SubwooferGen2::importRoomFitResult (const juce::var& object)
{
    const auto result = RoomFitResult::read (object);

    if (!result.isReadable)
        return false;

    ResultMapping::storeRoomFitDelayAndLevel (result, delay, level);

    auto& bank = getFilterBank();
    bank.clearGainsFrom (FilterKind::notch, ResultMapping::storeNotchesByPosition (bank, result.filters));
    calibrationStatusFlag = ResultMapping::calibratedFromRoomFit;
    return true;
}
