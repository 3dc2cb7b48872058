#include "devices/models/WooferExtensionGen2.h"

#include "devices/ValueLimits.h"
#include "devices/WooferExtensionPresets.h"
#include "devices/sections/DecimalFormat.h"
#include "devices/sections/SetupText.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <cfloat>
#include <cmath>

namespace
{
using Set = WooferExtensionGen2::Set;
using Kind = FilterKind;
using Row = Gen2Model::InputSelectTable::Bytes;

constexpr int sampleRateHz = 48000;               // every filter of the device is computed for 48 kHz
constexpr int fullBandHz = 1;                     // the crossover value that means full band
constexpr int firstNotchFilterNumber = 4;         // ROOM entry n is filter n + 4 of the main bank
constexpr float unityFrequencyHz = 100.0f;        // what an unused ROOM entry holds
constexpr float measurementOptionalGainDb = 6.0f; // noise and the woofer-system measurement play with +6 dB
constexpr int measurementSettleMs = 200;          // after the flat level and delay of a woofer-system measurement
constexpr int delaySettleMs = 40;                 // after the delay of sendAllSettings
constexpr int flatNotches = 4;                    // notches 1 to 4 take part in the flat state (and the graph)
constexpr int coefficientDecimals = 15;           // a "COEFF:" value writes each coefficient with 15 decimals
constexpr std::string_view coefficientSeparator{"; "};

constexpr Row bytes (uint8_t m, uint8_t b, uint8_t c)
{
    return std::array<uint8_t, 3>{m, b, c};
}

// [addr] 0x40 0x00 m b c by mask 0 to 4; masks 5 to 7 send nothing. modeA takes precedence.
constexpr Gen2Model::InputSelectTable wooferInputSelect{
    {bytes (0x00, 0x00, 0x00), bytes (0x02, 0x00, 0x01), bytes (0x02, 0x00, 0x02), bytes (0x02, 0x00, 0x03),
     bytes (0x01, 0x02, 0x00), std::nullopt, std::nullopt, std::nullopt},
    {bytes (0x03, 0x00, 0x00), bytes (0x03, 0x02, 0x01), bytes (0x03, 0x02, 0x02), bytes (0x03, 0x02, 0x03),
     bytes (0x03, 0x02, 0x00), std::nullopt, std::nullopt, std::nullopt},
    {bytes (0x04, 0x00, 0x00), bytes (0x04, 0x02, 0x01), bytes (0x04, 0x02, 0x02), bytes (0x04, 0x02, 0x03),
     bytes (0x04, 0x02, 0x00), std::nullopt, std::nullopt, std::nullopt}};

constexpr Gen2FilterBank::Layout wooferFilters()
{
    // The bank holds the shelves only: the notches live in the ROOM set.
    Gen2FilterBank::Layout layout;
    layout.sampleRate = sampleRateHz;
    layout.numShelves = 2;
    layout.numNotches = 0;
    layout.firstNotchFilterNumber = firstNotchFilterNumber;
    layout.highShelfSlope = Gen2FilterBank::ShelfSlope::plain;
    layout.shelfReadBack = Gen2FilterBank::RateReadBack::none;
    layout.notchReadBack = Gen2FilterBank::RateReadBack::none;
    return layout;
}

constexpr Gen2Model::Description wooferDescription()
{
    Gen2Model::Description d;
    d.className = "WooferExtensionGen2";
    d.filters = wooferFilters();
    d.maxDelayMs = 100.0;
    d.flatSendsZeroDelay = false; // the flat state sends the video delay alone
    d.defaultCrossoverHz = fullBandHz;
    d.storedSwitch = {Gen2Model::StatusBit{3, 0x04}, std::nullopt};
    d.storesAfterStartupLevel = true;
    d.inputSelect = &wooferInputSelect;
    d.inputModeAPrecedes = true;
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto wooferFacts = wooferDescription();

// The notches have no gain or Q limits; a Q of 0 or below is 1. The caller's Q stays as given.
constexpr Gen2FilterBank::NotchLimits notchLimits{static_cast<float> (ValueLimits::unlimited),
                                                  static_cast<float> (ValueLimits::unlimited), 1.0f, false};

CoeffSection unitySection (int entry)
{
    CoeffSection section;
    section.entry = entry;
    section.sampleRate = sampleRateHz;
    section.frequency = unityFrequencyHz;
    section.gain = 0.0f;
    section.q = 1.0f;
    section.setCoefficients ({1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    return section;
}

WooferExtensionPresets::Bank bankOf (Set set)
{
    return set == Set::bw ? WooferExtensionPresets::Bank::BW : WooferExtensionPresets::Bank::FW;
}

//==============================================================================
/** One coefficient of a "COEFF:" value: fixed notation with 15 decimals, a negative zero with its
    sign. A value that is not finite is written as the setup file writes every such number (NaN as
    0, an infinity as the largest single-precision value), so that the text reads back. */
void appendCoefficient (SetupBytes& lines, float value)
{
    if (std::isnan (value))
        value = 0.0f;
    else if (std::isinf (value))
        value = std::copysign (FLT_MAX, value);

    char buffer[DecimalFormat::maxChars];
    lines.append (std::string_view (buffer, DecimalFormat::fixed (buffer, value, coefficientDecimals)));
}

void appendCoefficients (SetupBytes& lines, const CoeffSection& section)
{
    bool first = true;

    for (auto value : section.getCoefficients())
    {
        if (!first)
            lines.append (coefficientSeparator);

        appendCoefficient (lines, value);
        first = false;
    }
}

/** The five coefficients of a "COEFF:" value, or nothing when it does not split at ";" into
    exactly five parts that each begin with a number. */
std::optional<CoeffSection::Coefficients> parseCoefficients (std::string_view text)
{
    CoeffSection::Coefficients coefficients{};
    size_t parts = 0;

    while (!text.empty())
    {
        const auto end = text.find (';');

        if (parts == coefficients.size())
            return std::nullopt;

        const auto number = SetupText::parseNumber (text.substr (0, end));

        if (!number.has_value())
            return std::nullopt;

        coefficients[parts++] = static_cast<float> (*number);

        if (end == std::string_view::npos)
            break;

        text.remove_prefix (end + 1);

        if (text.empty()) // a ';' at the end leaves an empty last part, which is no number
            return std::nullopt;
    }

    if (parts != coefficients.size())
        return std::nullopt;

    return coefficients;
}
} // namespace

const Gen2Model::Description WooferExtensionGen2::description = wooferFacts;

WooferExtensionGen2::WooferExtensionGen2() : Gen2Model (description)
{
    resetSets();
    bassExtensionMode = defaultMode;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;

    // There is no engine yet: the presets only fill the sets.
    applyModePresets (defaultMode);
}

WooferExtensionGen2::WooferExtensionGen2 (const WooferExtensionGen2& other, bool copyCalibration)
    : Gen2Model (other, copyCalibration), phasePartner (other.phasePartner)
{
    bassExtensionXo = other.bassExtensionXo;
    resetSets();

    if (copyCalibration)
    {
        bassExtensionMode = other.bassExtensionMode;
        rateFlatness = other.rateFlatness;
        rateCorrelated = other.rateCorrelated;
        copySetsFrom (other);
        return;
    }

    bassExtensionMode = defaultMode;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    applyModePresets (defaultMode); // the copy has no address: nothing is sent
}

void WooferExtensionGen2::resetSets()
{
    for (int i = 0; i < numRoomEntries; ++i)
        setOf (Set::room).sections[static_cast<size_t> (i)] = unitySection (i);

    // The frequency, gain, Q and rate of a BW or FW entry mean nothing to the device; they hold
    // the values of an unused ROOM entry.
    for (auto set : {Set::bw, Set::fw})
        for (int i = 0; i < numBankEntries; ++i)
            setOf (set).sections[static_cast<size_t> (i)] = unitySection (i);
}

void WooferExtensionGen2::copySetsFrom (const WooferExtensionGen2& other)
{
    const auto copyEntries = [this, &other] (Set set, int count)
    {
        const auto& from = other.sets[static_cast<size_t> (set)].sections;
        std::copy_n (from.begin(), count, setOf (set).sections.begin());
    };

    copyEntries (Set::room, numRoomEntries);
    copyEntries (Set::bw, numBankEntries);
    copyEntries (Set::fw, numBankEntries);
}

//==============================================================================
bool WooferExtensionGen2::sendSection (Set set, int n, const CoeffSection& s)
{
    setOf (set).sections[static_cast<size_t> (n)] = s;
    return transmitSection (set, n, s.getCoefficients());
}

bool WooferExtensionGen2::transmitSection (Set set, int n, const std::array<float, 5>& coefficients)
{
    if (set == Set::room)
        return link.send (
            [&] (KNetTransaction& t, int address)
            { Gen2FilterBank::buildFilterRequest (t, address, n + firstNotchFilterNumber, coefficients); });

    const auto sub = set == Set::bw ? KNetRequests::DspSub::biquadBankBw : KNetRequests::DspSub::biquadBankFw;
    return link.send (
        [&] (KNetTransaction& t, int address)
        { KNetRequests::setBiquadGen2 (t, address, sub, static_cast<uint8_t> (n), coefficients.data(), false); });
}

bool WooferExtensionGen2::sendBwSection (int n, const CoeffSection& s)
{
    if (!juce::isPositiveAndBelow (n, numBankEntries) || !juce::isPositiveAndBelow (s.entry, numBankEntries))
        return false;

    return sendSection (Set::bw, n, s);
}

bool WooferExtensionGen2::sendFwSection (int n, const CoeffSection& s)
{
    if (!juce::isPositiveAndBelow (n, numBankEntries) || !juce::isPositiveAndBelow (s.entry, numBankEntries))
        return false;

    return sendSection (Set::fw, n, s);
}

bool WooferExtensionGen2::sendRoomSection (int n, const CoeffSection& s)
{
    // Entries 18 to 21 have no filter in the device; beyond them the set has nothing to replace.
    if (!juce::isPositiveAndNotGreaterThan (n, lastRoomCoefficient))
        return false;

    return sendSection (Set::room, n, s);
}

CoeffSection WooferExtensionGen2::presetSection (Set set, int i, int mode) const
{
    // The presets set only the entry number and the coefficients.
    auto section = sets[static_cast<size_t> (set)].sections[static_cast<size_t> (i)];
    const auto& row = WooferExtensionPresets::row (bankOf (set), mode, i);
    section.entry = i;
    section.setCoefficients ({static_cast<float> (row[0]), static_cast<float> (row[1]), static_cast<float> (row[2]),
                              static_cast<float> (row[3]), static_cast<float> (row[4])});
    return section;
}

void WooferExtensionGen2::applyModePresets (int mode)
{
    for (int i = 0; i < numNotches; ++i)
    {
        const auto& notch = setOf (Set::room).sections[static_cast<size_t> (i)];
        float frequency = notch.frequency, gain = 0.0f, q = notch.q;
        setNotch (i, frequency, gain, q, false);
    }

    for (int i = firstRoomCoefficient; i <= lastRoomCoefficient; ++i)
        sendRoomSection (i, unitySection (i));

    for (auto set : {Set::bw, Set::fw})
        for (int i = 0; i < numBankEntries; ++i)
            sendSection (set, i, presetSection (set, i, mode));
}

void WooferExtensionGen2::sendModePresetsOnly (int mode)
{
    // The requests of applyModePresets, with nothing stored: the notch gains go out as 0 dB with
    // their stored frequencies and Qs (which setNotch leaves as they are under noStore).
    for (int i = 0; i < numNotches; ++i)
    {
        const auto& notch = setOf (Set::room).sections[static_cast<size_t> (i)];
        float frequency = notch.frequency, gain = 0.0f, q = notch.q;
        setNotch (i, frequency, gain, q, true);
    }

    for (int i = firstRoomCoefficient; i <= lastRoomCoefficient; ++i)
        transmitSection (Set::room, i, unitySection (i).getCoefficients());

    for (auto set : {Set::bw, Set::fw})
        for (int i = 0; i < numBankEntries; ++i)
            transmitSection (set, i, presetSection (set, i, mode).getCoefficients());
}

void WooferExtensionGen2::sendStoredSets()
{
    for (int i = 0; i < numNotches; ++i)
    {
        const auto notch = setOf (Set::room).sections[static_cast<size_t> (i)];
        float frequency = notch.frequency, gain = notch.gain, q = notch.q;
        setNotch (i, frequency, gain, q, false);
    }

    for (int i = firstRoomCoefficient; i <= lastRoomCoefficient; ++i)
        sendRoomSection (i, CoeffSection (setOf (Set::room).sections[static_cast<size_t> (i)]));

    for (int i = 0; i < numBankEntries; ++i)
        sendBwSection (i, CoeffSection (setOf (Set::bw).sections[static_cast<size_t> (i)]));

    for (int i = 0; i < numBankEntries; ++i)
        sendFwSection (i, CoeffSection (setOf (Set::fw).sections[static_cast<size_t> (i)]));
}

//==============================================================================
void WooferExtensionGen2::getNotch (int index, float& frequency, float& gain, float& q)
{
    if (!juce::isPositiveAndBelow (index, numNotches))
        return;

    auto& notch = setOf (Set::room).sections[static_cast<size_t> (index)];

    // Checking first also drops the address of a device that is gone.
    if (isOnline() && notch.sampleRate == 0)
        notch.sampleRate = sampleRateHz;

    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

bool WooferExtensionGen2::setNotch (int index, float& frequency, float& gain, float& q, bool noStore)
{
    if (!juce::isPositiveAndBelow (index, numNotches))
        return false;

    auto& notch = setOf (Set::room).sections[static_cast<size_t> (index)];
    float usedQ = 1.0f;
    Gen2FilterBank::limitNotch (notchLimits, unityFrequencyHz, frequency, gain, q, usedQ);

    if (!noStore)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = usedQ;
    }

    notch.sampleRate = sampleRateHz;
    return Gen2FilterBank::sendFilter (link, index + firstNotchFilterNumber, Kind::notch, frequency, gain, usedQ,
                                       sampleRateHz, Gen2FilterBank::ShelfSlope::plain);
}

std::vector<FilterSection> WooferExtensionGen2::getActiveFilters()
{
    auto sections = getFilterBank().getActiveFilters(); // the two low and the two high shelves

    for (int i = 0; i < flatNotches; ++i)
    {
        const auto& notch = setOf (Set::room).sections[static_cast<size_t> (i)];
        sections.push_back (FilterKinds::makeGraphSection (Kind::notch, static_cast<int> (sections.size()),
                                                           notch.frequency, notch.gain, notch.q, notch.sampleRate));
    }

    return sections;
}

//==============================================================================
bool WooferExtensionGen2::setCrossover (int, bool)
{
    // The woofer extension always plays full band, whatever is asked.
    crossover = fullBandHz;
    return Gen2Model::setCrossover (fullBandHz, true);
}

void WooferExtensionGen2::getBassExtension (int& mode, int& crossoverHz)
{
    mode = bassExtensionMode;
    crossoverHz = bassExtensionXo;
}

bool WooferExtensionGen2::setBassExtensionMode (int mode, bool noStore)
{
    if (!noStore)
        bassExtensionMode = mode;

    applyModePresets (mode);
    return true;
}

bool WooferExtensionGen2::setBassExtensionCrossover (int hz, bool noStore)
{
    if (!noStore)
        bassExtensionXo = hz;

    return isOnline();
}

bool WooferExtensionGen2::setCalibrationRatings (float flatness, float correlation)
{
    rateFlatness = ValueLimits{}.apply (flatness);
    rateCorrelated = ValueLimits{}.apply (correlation);
    return true;
}

bool WooferExtensionGen2::getCalibrationRatings (float& flatness, float& correlation)
{
    flatness = rateFlatness;
    correlation = rateCorrelated;
    return true;
}

//==============================================================================
void WooferExtensionGen2::backupSettings()
{
    backupCommon();
    bassExtensionXoBackup = bassExtensionXo;
    bassExtensionModeBackup = bassExtensionMode;
    backupSets = std::make_unique<Sets> (sets);
}

void WooferExtensionGen2::restoreSettings()
{
    // Before any backup there is nothing to bring back: the model stays as it is.
    if (backupSets == nullptr)
        return;

    restoreCommon();
    bassExtensionXo = bassExtensionXoBackup;
    bassExtensionMode = bassExtensionModeBackup;
    sets = *backupSets;
}

//==============================================================================
bool WooferExtensionGen2::sendAllSettings()
{
    flat = false;
    sendInit();
    setDelay (delay, false);
    pause (delaySettleMs); // the device needs this long to take the delay before the next request

    setOptionalGain (static_cast<float> (optionalGain), false);
    setAesChannels (inputChannel[0], inputChannel[1], inputChannel[2], inputChannel[3], true, false);
    const bool crossoverTaken = setCrossover (crossover, false);
    setBassExtensionCrossover (bassExtensionXo, false);

    getFilterBank().sendStored (link); // the shelves
    sendStoredSets();
    noisePresetsPlaying = false;

    sendBassManagementBypassOff();
    setLevel (level, false);
    return crossoverTaken;
}

void WooferExtensionGen2::sendFlatFilters (bool noStore)
{
    auto& bank = getFilterBank();
    bank.sendNeutral (link, Kind::lowShelf, 0, noStore);
    bank.sendNeutral (link, Kind::lowShelf, 1, noStore);
    bank.sendNeutral (link, Kind::highShelf, 0, noStore);

    for (int i = 0; i < flatNotches; ++i)
    {
        const auto notch = setOf (Set::room).sections[static_cast<size_t> (i)];
        float frequency = notch.frequency, gain = 0.0f, q = notch.q;
        setNotch (i, frequency, gain, q, noStore);
    }
}

void WooferExtensionGen2::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    setDelay (0.0, true); // the video delay alone

    if (flat)
    {
        setLevel (0.0, true);
        setOptionalGain (0.0f, true);
    }

    // High shelf 2, notches 5 to 12 and the coefficient sections stay as the device has them.
    sendFlatFilters (true);
}

void WooferExtensionGen2::sendBassExtensionFullBand()
{
    sendFullBandCrossover();
    link.send ([] (KNetTransaction& t, int address) { KNetRequests::setBassExtensionXo (t, address, fullBandHz); });
}

bool WooferExtensionGen2::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
        setFlat (true);

    if (fullBand)
        sendBassExtensionFullBand();

    getEngine()->setMasterVolume (masterLevelDb);
    sendMeasurementSignalState (false, false, false);
    return true;
}

bool WooferExtensionGen2::prepareWooferSystemMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand,
                                                          bool muteWoofer, bool muteMiddle, bool muteTweeter)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
    {
        setFlat (true);
        setLevel (level, true); // flat: without the group sensitivity
        setDelay (delay, true);
        pause (measurementSettleMs);
        sendFlatFilters (false); // these seven gains become 0 dB in the model as well
    }

    if (fullBand)
        sendBassExtensionFullBand();

    setOptionalGain (measurementOptionalGainDb, true);
    getEngine()->setMasterVolume (masterLevelDb);
    sendMeasurementSignalState (muteWoofer, muteMiddle, muteTweeter);
    return true;
}

bool WooferExtensionGen2::sendMeasurementSignalState (bool muteWoofer, bool muteMiddle, bool muteTweeter)
{
    return sendSignalState (false, false, 0, false, true, false, muteWoofer, muteMiddle, muteTweeter, 0, 0);
}

bool WooferExtensionGen2::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                         bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter,
                                         int noiseVariant, int sineHz)
{
    if (!isOnline())
        return false;

    // Noise plays through the presets of mode 1 and +6 dB, none of it stored: the calibrated sets
    // stay in the model, and the device gets them back when the noise is switched off.
    if (noise)
    {
        sendModePresetsOnly (defaultMode);
        setOptionalGain (measurementOptionalGainDb, true);
        noisePresetsPlaying = true;
    }
    else if (noisePresetsPlaying)
    {
        sendStoredSets();
        setOptionalGain (static_cast<float> (optionalGain), true);
        noisePresetsPlaying = false;
    }

    return sendSignalState (noise, pinkNoise, reserved, sineTone, measurementMode, muteAll, muteWoofer, muteMiddle,
                            muteTweeter, noiseVariant, sineHz);
}

//==============================================================================
bool WooferExtensionGen2::importRoomFit2Result (juce::InputStream& stream)
{
    const auto result = RoomFit2Result::read (stream);

    if (!result.isReadable)
        return false;

    bassExtensionXo = result.crossoverHz;
    rateFlatness = result.flatnessRating;
    rateCorrelated = result.correlationRating;

    for (const auto& placement : result.placements)
        if (juce::isPositiveAndBelow (placement.section.entry, CoeffFilterGroup::numSections))
            setOf (placement.set).sections[static_cast<size_t> (placement.section.entry)] = placement.section;

    return true;
}

//==============================================================================
void WooferExtensionGen2::addNotchBlock (SetupSectionTable& table)
{
    SetupSectionTable::Block block;
    block.key = "Notch";
    block.lineKeys = {"Frequency", "Gain", "Q_Value", "SR"};
    block.lastWritten = numNotches;
    block.field = [this] (int index, int line)
    {
        auto& notch = setOf (Set::room).sections[static_cast<size_t> (index)];

        if (line == 0)
            return SetupField::decimal (notch.frequency);
        if (line == 1)
            return SetupField::decimal (notch.gain);
        if (line == 2)
            return SetupField::decimal (notch.q);
        return SetupField::integerFromDecimal (notch.sampleRate);
    };

    table.addBlock (std::move (block));
}

void WooferExtensionGen2::addCoefficientBlock (SetupSectionTable& table, const char* key, Set set, int firstWritten,
                                               int lastWritten, int lastAccepted)
{
    SetupSectionTable::Block block;
    block.key = key;
    block.lineKeys = {"COEFF"};
    block.requiredLineKey = "COEFF";
    block.firstWritten = firstWritten;
    block.lastWritten = lastWritten;
    block.lastAccepted = lastAccepted;
    block.writeText = [this, set] (int index, SetupBytes& lines)
    { appendCoefficients (lines, setOf (set).sections[static_cast<size_t> (index)]); };

    // A value that is not five numbers stores nothing, line by line.
    block.readText = [this, set] (int index, std::string_view value)
    {
        if (const auto coefficients = parseCoefficients (value))
        {
            auto& section = setOf (set).sections[static_cast<size_t> (index)];
            section.entry = index;
            section.setCoefficients (*coefficients);
        }
    };

    table.addBlock (std::move (block));
}

SetupSectionTable WooferExtensionGen2::makeSectionTable()
{
    auto table = makeSetupTable();

    // A model without a serial writes only the frame.
    table.writeFollowingOnlyIf (getSerialNumber() > 0);
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel});
    table.add ("Optional_Gain", SetupField::integer (optionalGain));
    addCommonKeys (table, {CommonKey::delay, CommonKey::videoDelay, CommonKey::groupSensitivity,
                           CommonKey::calibrationGroupId, CommonKey::calibrationStatusFlag, CommonKey::input});
    table.add ("CrossoverFrequency(Hz)", SetupField::integer (crossover));
    addCommonKeys (table, {CommonKey::bassExtensionXo, CommonKey::bassExtensionMode, CommonKey::rateFlatness,
                           CommonKey::rateCorrelated});
    table.add ("PhaseCalibratedWith", SetupField::text (phasePartner));
    addCommonKeys (table, {CommonKey::input1Channel});
    getFilterBank().addSetupBlocks (table, FilterSet::NotchRateLine::read); // the shelves
    addNotchBlock (table);

    // Written: ROOM 13 to 18, BW and FW 1 to 20; read one further entry of each.
    addCoefficientBlock (table, "ROOM_FILT", Set::room, firstRoomCoefficient + 1, lastRoomCoefficient + 1,
                         lastRoomCoefficient + 2);
    addCoefficientBlock (table, "BW_FILT", Set::bw, 1, numBankEntries, numBankEntries + 1);
    addCoefficientBlock (table, "FW_FILT", Set::fw, 1, numBankEntries, numBankEntries + 1);

    table.addReadOnly ("Crossover_Frequency", SetupField::integer (crossover));
    table.addReadOnly ("BW_FILT_DELAY_A", SetupField::decimal (setOf (Set::bw).delayA));
    table.addReadOnly ("BW_FILT_DELAY_B", SetupField::decimal (setOf (Set::bw).delayB));
    table.addReadOnly ("FW_FILT_DELAY_A", SetupField::decimal (setOf (Set::fw).delayA));
    table.addReadOnly ("FW_FILT_DELAY_B", SetupField::decimal (setOf (Set::fw).delayB));
    return table;
}
