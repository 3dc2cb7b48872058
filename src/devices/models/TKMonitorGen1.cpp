#include "devices/models/TKMonitorGen1.h"

#include "devices/ValueLimits.h"
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultMapping.h"
#include "devices/sections/SetupText.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <cmath>

namespace
{
namespace Op = KNetRequests::Opcode;

constexpr uint8_t tkLevelSub = 0x0A; // [addr] 0x10 0x0A output g2 g1 g0
constexpr uint8_t tkDelaySub = 0x0B; // [addr] 0x10 0x0B output s2 s1 s0
constexpr double samplesPerMs = 48.0;
constexpr int measurementSettleMs = 200;

constexpr int calibrationTextFlag = 1; // CalibrationStatusFlag after an optimiser result text
constexpr int roomFitFlag = 3;         // ... after a RoomFit result

// The notches of the optimiser result text that this channel takes: 1 and 3 (the device's
// notch 2 is the optimiser's third).
constexpr int firstTextNotch = 0;
constexpr int secondTextNotch = 2;

constexpr ValueLimits delayRange{0.0, TKMonitorGen1::maxDelayMs, 0.0};

// The sections of the base filter list of a new model: two notches at 100 Hz, 0 dB, Q 1, 48 kHz.
constexpr double listNotchHz = 100.0;
constexpr double listSampleRate = 48000.0;

constexpr Gen1FilterBank::Layout outputNotches()
{
    Gen1FilterBank::Layout layout;
    layout.numShelves = 0;
    layout.numNotches = TKMonitorGen1::numNotches;
    layout.notchFrequency = 100.0f;
    layout.notchMaxGainDb = static_cast<float> (ValueLimits::unlimited); // no limit
    layout.notchQLimited = false;
    layout.notchForm = Gen1FilterBank::NotchForm::tkOutput;
    layout.notchRateLine = FilterSet::NotchRateLine::resetOnRead;
    layout.graphNotchSampleRate = 0; // each notch at the rate learnt (none: drawn flat)
    return layout;
}

constexpr auto outputNotchLayout = outputNotches();

/** 24 bits of a level or delay field, high byte first. */
KNetEncoding::Field24 field (uint32_t value)
{
    return KNetEncoding::toField24 (value);
}
} // namespace

TKMonitorGen1::TKMonitorGen1() : filterBank (outputNotchLayout)
{
    className = "TKMonitorGen1";
    shareFilters (startFilterList());
}

const std::vector<FilterSection>& TKMonitorGen1::startFilterList()
{
    // The class's own notches in place of the common list, designed once.
    static const std::vector<FilterSection> list = []
    {
        std::vector<FilterSection> sections;

        for (int id = 1; id <= numNotches; ++id)
        {
            FilterSection section;
            section.index = id;
            section.type = FilterSection::notch;
            section.frequency = listNotchHz;
            section.gain = 0.0;
            section.q = 1.0;
            section.sampleRate = listSampleRate;
            section.computeCoefficients();
            sections.push_back (section);
        }

        return sections;
    }();

    return list;
}

TKMonitorGen1::TKMonitorGen1 (const TKMonitorGen1& other, bool copyCalibration)
    : AcousticModel (other, copyCalibration), filterBank (outputNotchLayout)
{
    className = "TKMonitorGen1";
    setTkOutput (other.tkOutput);

    if (copyCalibration)
        filterBank.copyFiltersFrom (other.filterBank);
}

//==============================================================================
void TKMonitorGen1::setTkOutput (int output)
{
    // Kept as given (a setup file is written back as it was read); an output the subwoofer
    // does not have makes every request of this model stay unsent.
    tkOutput = output;
    gainShown.reset();
    filterBank.setTkOutput (output);
}

DeviceLink& TKMonitorGen1::outputLink()
{
    return isOutput (tkOutput) ? link : noDevice;
}

bool TKMonitorGen1::canSend()
{
    if (!isOutput (tkOutput))
    {
        juce::Logger::writeToLog ("TK channel " + getSerialText() + ": output " + juce::String (tkOutput) +
                                  " is not one of the subwoofer's outputs 1 to 8; nothing sent");
        return false;
    }

    return isOnline();
}

juce::String TKMonitorGen1::getSerialText()
{
    const int pair = SetupText::truncateToInt (tkOutput * 0.5 + 0.5);
    return juce::String (getSerialNumber()) + "_TK_" + juce::String (pair) + (tkOutput % 2 != 0 ? "A" : "B");
}

//==============================================================================
SetupSectionTable TKMonitorGen1::makeSectionTable()
{
    auto table = makeSetupTable();
    table.add ("TK_Output",
               SetupField::custom ([this] { return juce::String (tkOutput); }, [this] (const juce::String& value)
                                   { setTkOutput (SetupText::parseLeadingInt (value)); }));
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel, CommonKey::delay,
                           CommonKey::videoDelay, CommonKey::groupSensitivity, CommonKey::calibrationGroupId,
                           CommonKey::calibrationStatusFlag, CommonKey::input, CommonKey::input1Channel});

    // The "SR:" lines are read as 0: the rate is learnt from the subwoofer again. A "Notch:"
    // number other than 1 or 2 consumes its four lines and stores nothing.
    filterBank.addSetupBlocks (table, outputNotchLayout.notchRateLine);
    return table;
}

//==============================================================================
bool TKMonitorGen1::setInputSelect (int mask, bool, bool, bool, bool noStore)
{
    if (!noStore)
        inputSelect = mask;

    return false; // the subwoofer chooses the channel's input; nothing is sent
}

bool TKMonitorGen1::setAesChannels (int ch1, int, int, int, bool, bool)
{
    inputChannel[0] = ch1; // stored whatever noStore says; nothing is sent
    return false;
}

bool TKMonitorGen1::sendAllSettings()
{
    flat = false;
    const bool delayTaken = setDelay (delay, false);
    sendLevel (level, false, true); // the indication may have sent it already

    for (int i = 0; i < numNotches; ++i)
        filterBank.resend (outputLink(), FilterKind::notch, i, false);

    return delayTaken;
}

void TKMonitorGen1::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    setDelay (0.0, true);

    if (flat)
        setLevel (0.0, true);

    filterBank.sendNeutral (outputLink());
}

//==============================================================================
bool TKMonitorGen1::setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                   bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int levelDb,
                                   int sineHz)
{
    if (!canSend())
        return false;

    const int outputMask = 1 << (tkOutput - 1);
    const auto build = [=] (KNetTransaction& t, int a)
    {
        KNetRequests::setSignalStateTk (t, a, outputMask, noise, pinkNoise, reserved, sineTone, measurementMode,
                                        muteAll, muteWoofer, muteMiddle, muteTweeter, static_cast<float> (levelDb),
                                        sineHz);
    };

    // Noise is asked for twice; the last reply counts.
    if (noise)
        link.transact (build);

    return link.transact (build);
}

bool TKMonitorGen1::setReferenceNoise (bool on)
{
    return setTestSignal (false, on, 0, false, false, false, false, false, false, 0, 0);
}

bool TKMonitorGen1::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool)
{
    if (!canSend())
        return false;

    if (shouldBeFlat)
        setFlat (true);

    // The output's delay while measuring (730 samples at 48 kHz); not stored.
    const auto samples = field (static_cast<uint32_t> (measurementDelaySamples));

    if (!link.transactBytes (Op::dspParameter, {tkDelaySub, outputIndex(), samples[0], samples[1], samples[2]}))
        return false;

    link.send ([] (KNetTransaction& t, int a) { KNetRequests::setBassManagementBypassTk (t, a, true); });

    auto* engine = getEngine();
    engine->setMasterVolume (measurementMasterMuteDb);
    setTestSignal (false, false, 0, true, false, false, false, false, false, measurementToneLevelDb, measurementToneHz);
    engine->setMasterVolume (masterLevelDb);
    pause (measurementSettleMs);
    return setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0);
}

//==============================================================================
bool TKMonitorGen1::setLevel (double dB, bool noStore)
{
    return sendLevel (dB, noStore, false);
}

bool TKMonitorGen1::showLevel (double dB)
{
    return sendLevel (dB, true, true);
}

bool TKMonitorGen1::sendLevel (double dB, bool noStore, bool onlyChange)
{
    dB = ValueLimits{}.finite (dB);

    if (!noStore)
        level = dB;

    if (!canSend())
    {
        gainShown.reset(); // a subwoofer seen offline is sent its gain again
        return false;
    }

    // The output's gain field holds no more than unity: the level with the group sensitivity
    // is kept to 0 dB as a whole.
    const double clamped = ValueLimits{minLevelDb, 0.0, 0.0}.apply (dB);
    const double sent = std::min (flat ? clamped : groupSensitivity + clamped, 0.0);
    const auto g = field (static_cast<uint32_t> (KNetEncoding::gainQ23 (sent)));

    if (onlyChange && gainShown == g)
        return true;

    gainShown = g;
    return link.sendBytes (Op::dspParameter, {tkLevelSub, outputIndex(), g[0], g[1], g[2]});
}

void TKMonitorGen1::setCalibrationLevel (double dB)
{
    calibrationLevel = ValueLimits{-ValueLimits::unlimited, ValueLimits::unlimited, noCalibrationLevel}.finite (dB);
}

bool TKMonitorGen1::setDelay (double ms, bool noStore)
{
    ms = delayRange.finite (ms);

    if (!noStore)
        delay = delayRange.apply (ms);

    if (!canSend())
        return false;

    const double wanted = flat ? 0.0 : ms + videoDelay;
    const auto samples = static_cast<uint32_t> (std::floor (delayRange.apply (wanted) * samplesPerMs + 0.5));
    const auto s = field (samples);
    return link.transactBytes (Op::dspParameter, {tkDelaySub, outputIndex(), s[0], s[1], s[2]});
}

int TKMonitorGen1::getDelayHeadroom()
{
    return SetupText::truncateToInt (maxDelayMs - delay);
}

//==============================================================================
bool TKMonitorGen1::getLatency (double& seconds)
{
    seconds = 0.0;
    return true;
}

bool TKMonitorGen1::storeSettingsWithLevelOffset (int, float offsetDb)
{
    // The subwoofer stores its outputs with its own settings: only the level goes out. A channel
    // without one of the subwoofer's outputs sends nothing and says so.
    if (!canSend())
        return false;

    setLevel (level + offsetDb, true);
    return true;
}

//==============================================================================
bool TKMonitorGen1::importCalibrationText (juce::InputStream& stream)
{
    const auto result = CalibrationTextResult::read (stream);

    if (!result.isReadable)
        return false;

    // Stored as the result gives it; setDelay keeps it to the delay line when it is sent.
    ResultMapping::storeTextDelayAndLevel (result, delay, level);

    ResultMapping::storeTextNotchesPlaced (
        filterBank, result, [] (int n) { return n == firstTextNotch ? 0 : (n == secondTextNotch ? 1 : -1); },
        className);
    calibrationStatusFlag = calibrationTextFlag;
    return true;
}

bool TKMonitorGen1::importRoomFitResult (const juce::var& object)
{
    const auto result = RoomFitResult::read (object);

    if (!result.isReadable)
        return false;

    ResultMapping::storeRoomFitDelayAndLevel (result, delay, level);

    // An "sos" list longer than the two notches: the rest is left out (and logged).
    ResultMapping::storeNotchesByPosition (filterBank, result.filters, className);
    calibrationStatusFlag = roomFitFlag;
    return true;
}
