#include "devices/models/ThreewayGen2.h"

#include "devices/results/RoomFit2Result.h"
#include "devices/sections/SetupText.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

namespace
{
constexpr int numNotches = 16;

// [addr] 0x43 0x00 v: the group-delay compensation, v = 2 on, 1 off.
constexpr uint8_t opGroupDelayCompensation = KNetProtocol::Opcode::groupDelayCompensation;
constexpr uint8_t groupDelayCompensationSelector = 0x00;

// The bass-extension crossover that means "no woofer extension below": full band.
constexpr int fullBandHz = 1;

// After the delay and the group-delay compensation of the flat state the device needs this long
// before it takes further settings.
constexpr int flatSettleMs = 50;

// The measurement keeps high shelf 2 and notches 1 to 12; the others are switched off (and stored
// so) for it.
constexpr int firstNotchOffForMeasurement = 12;

// Entries 16 to 19 of the third coefficient group start as identity sections at 40 Hz, 96 kHz.
constexpr size_t presetGroup = 2;
constexpr size_t firstPresetEntry = 16, lastPresetEntry = 19;
constexpr int presetSampleRate = 96000;
constexpr float presetFrequencyHz = 40.0f;
constexpr float presetQ = 1.0f;
constexpr CoeffSection::Coefficients identityCoefficients{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// The ratings of a woofer-system calibration before there was one.
constexpr float noRating = 0.0f;

constexpr Gen2FilterBank::Layout threewayFilters()
{
    Gen2FilterBank::Layout layout;
    layout.sampleRate = 96000;
    layout.numShelves = 2;
    layout.numNotches = numNotches; // an index outside 0 .. 15, negative ones included, changes nothing
    layout.firstNotchFilterNumber = 4;
    layout.highShelfSlope = Gen2FilterBank::ShelfSlope::widened; // the low shelves' slope term
    layout.notchLimits = {6.0f, 30.0f, 0.1f, true};              // at most +6 dB; Q 0.1 to 30
    layout.notchFrequency = 1000.0f;
    layout.shelfReadBack = Gen2FilterBank::RateReadBack::ask; // the reply is not read: the next call asks again
    layout.notchReadBack = Gen2FilterBank::RateReadBack::assumeAndAsk;
    return layout;
}

constexpr Gen2Model::Description threewayDescription()
{
    Gen2Model::Description d;
    d.className = "ThreewayGen2";
    d.filters = threewayFilters();
    d.maxDelayMs = 100.0;
    d.flatSendsZeroDelay = true;
    d.defaultCrossoverHz = 85;
    d.storedSwitch = {Gen2Model::StatusBit{0, 0x80}, Gen2Model::StatusBit{3, 0x01}};
    d.storesAfterStartupLevel = false;
    d.inputSelect = &Gen2Model::monitorInputSelect;
    d.inputModeAPrecedes = true; // with both flags set, the modeA column
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto threewayFacts = threewayDescription();
} // namespace

const Gen2Model::Description ThreewayGen2::description = threewayFacts;

ThreewayGen2::ThreewayGen2() : Gen2Model (description)
{
    rateFlatness = noRating;
    rateCorrelated = noRating;
    setCoeffGroupDefaults();
}

ThreewayGen2::ThreewayGen2 (const ThreewayGen2& other, bool copyCalibration)
    : Gen2Model (other, copyCalibration), phaseCalibratedWith (other.phaseCalibratedWith)
{
    // The mode is not used by this class (it starts at the base's 0); it travels with the
    // crossover in either kind of copy.
    bassExtensionXo = other.bassExtensionXo;
    bassExtensionMode = other.bassExtensionMode;
    rateFlatness = copyCalibration ? other.rateFlatness : noRating;
    rateCorrelated = copyCalibration ? other.rateCorrelated : noRating;
    setCoeffGroupDefaults();

    if (copyCalibration)
        for (auto entry = firstPresetEntry; entry <= lastPresetEntry; ++entry)
            coeffGroups[presetGroup].sections[entry] = other.coeffGroups[presetGroup].sections[entry];
}

void ThreewayGen2::setCoeffGroupDefaults()
{
    // The index and type of these entries are left as the section's own defaults: nothing reads them.
    for (auto entry = firstPresetEntry; entry <= lastPresetEntry; ++entry)
    {
        auto& section = coeffGroups[presetGroup].sections[entry];
        section.sampleRate = presetSampleRate;
        section.frequency = presetFrequencyHz;
        section.gain = 0.0f;
        section.q = presetQ;
        section.setCoefficients (identityCoefficients);
    }
}

//==============================================================================
SetupSectionTable ThreewayGen2::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel});
    table.add ("Optional_Gain", SetupField::integer (optionalGain));
    addCommonKeys (table, {CommonKey::delay, CommonKey::videoDelay, CommonKey::groupSensitivity,
                           CommonKey::groupDelayCompensation, CommonKey::calibrationGroupId,
                           CommonKey::calibrationStatusFlag, CommonKey::input, CommonKey::input1Channel});
    table.add ("CrossoverFrequency(Hz)", SetupField::integer (crossover));
    addCommonKeys (table, {CommonKey::bassExtensionXo, CommonKey::rateFlatness, CommonKey::rateCorrelated});
    table.add ("PhaseCalibratedWith", SetupField::text (phaseCalibratedWith));
    getFilterBank().addSetupBlocks (table, FilterSet::NotchRateLine::read);
    return table;
}

//==============================================================================
void ThreewayGen2::backupSettings()
{
    backupCommon();
    bassExtensionXoBackup = bassExtensionXo;
    bassExtensionModeBackup = bassExtensionMode;
    groupDelayCompensationBackup = groupDelayCompensation;
    coeffGroupsBackup = std::make_unique<CoeffGroups> (coeffGroups);
}

void ThreewayGen2::restoreSettings()
{
    restoreCommon();

    // Before any backup there is nothing to bring back: the model stays as it is.
    if (coeffGroupsBackup == nullptr)
        return;

    bassExtensionXo = bassExtensionXoBackup;
    bassExtensionMode = bassExtensionModeBackup;
    groupDelayCompensation = groupDelayCompensationBackup;
    coeffGroups = *coeffGroupsBackup;
}

//==============================================================================
bool ThreewayGen2::sendAllSettings()
{
    flat = false;
    sendInit(); // no refresh broadcast follows, unlike the two-way monitor

    // True when the device took every setting whose reply is read.
    bool taken = setDelay (delay, false);
    setLevel (level, false);
    taken = setOptionalGain (static_cast<float> (optionalGain), false) && taken;
    taken = setGroupDelayCompensation (groupDelayCompensation, false) && taken;
    getFilterBank().sendStored (link);
    taken = setCrossover (crossover, false) && taken;
    taken = setBassExtensionCrossover (bassExtensionXo, false) && taken;
    sendBassManagementBypassOff();
    return taken;
}

void ThreewayGen2::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    setDelay (0.0, true);
    setGroupDelayCompensation (groupDelayCompensation, true);
    pause (flatSettleMs);

    if (flat)
    {
        setLevel (0.0, true);
        setOptionalGain (0.0f, true);
    }

    getFilterBank().sendNeutral (link);
}

bool ThreewayGen2::sendBassExtensionFullBand()
{
    return link.send ([] (KNetTransaction& t, int address)
                      { KNetRequests::setBassExtensionXo (t, address, fullBandHz); });
}

bool ThreewayGen2::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
    {
        setFlat (true);
    }
    else
    {
        sendAllSettings();
        setOptionalGain (0.0f, true);

        // Switched off and stored so: both low shelves, high shelf 1 and notches 13 to 16.
        auto& bank = getFilterBank();
        bank.sendNeutral (link, FilterKind::lowShelf, 0, false);
        bank.sendNeutral (link, FilterKind::lowShelf, 1, false);
        bank.sendNeutral (link, FilterKind::highShelf, 0, false);

        for (int i = firstNotchOffForMeasurement; i < numNotches; ++i)
            bank.sendNeutral (link, FilterKind::notch, i, false);
    }

    if (fullBand)
    {
        sendFullBandCrossover();
        sendBassExtensionFullBand();
    }

    getEngine()->setMasterVolume (masterLevelDb);
    sendMeasurementState();
    return true;
}

//==============================================================================
void ThreewayGen2::getBassExtension (int& mode, int& crossoverHz)
{
    mode = 0; // the mode belongs to the woofer extension
    crossoverHz = bassExtensionXo;
}

bool ThreewayGen2::setBassExtensionCrossover (int hz, bool noStore)
{
    if (!noStore)
        bassExtensionXo = hz;

    return link.transact ([hz] (KNetTransaction& t, int address)
                          { KNetRequests::setBassExtensionXo (t, address, hz); });
}

void ThreewayGen2::setPhaseCalibratedWith (const juce::String& serialText)
{
    // The text is written as one setup line: a line break in it would end the value there and
    // make the rest a line of its own, so breaks are kept as blanks.
    phaseCalibratedWith = SetupText::oneLine (serialText);
}

bool ThreewayGen2::setGroupDelayCompensation (int mode, bool noStore)
{
    if (!noStore)
        groupDelayCompensation = mode;

    const auto sent =
        static_cast<uint8_t> (mode == groupDelayCompensationOn ? groupDelayCompensationOn : groupDelayCompensationOff);
    return link.transactBytes (opGroupDelayCompensation, {groupDelayCompensationSelector, sent});
}

bool ThreewayGen2::getGroupDelayCompensation (int& mode)
{
    mode = groupDelayCompensation;
    return true;
}

//==============================================================================
bool ThreewayGen2::importCalibrationText (juce::InputStream& stream)
{
    return importMonitorCalibrationText (stream);
}

bool ThreewayGen2::importRoomFitResult (const juce::var& object)
{
    return importMonitorRoomFitResult (object);
}

bool ThreewayGen2::importRoomFit2Result (juce::InputStream& stream)
{
    const auto result = RoomFit2Result::read (stream);

    // A missing member reads as 0 and is stored as such; the file's filter groups are the woofer
    // extension's, and no coefficient group of this class is filled from them.
    if (result.isReadable)
    {
        bassExtensionXo = result.crossoverHz;
        rateFlatness = result.flatnessRating;
        rateCorrelated = result.correlationRating;
    }

    // As every import: true when the file was read and applied, false (model unchanged) when not.
    return result.isReadable;
}
