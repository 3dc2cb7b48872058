#include "devices/SpeakerGroup.h"

#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/ValueLimits.h"
#include "devices/record/KNetDevice.h"
#include "network/KNetFrame.h"
#include "network/KNetRequests.h"
#include "network/KNetTransaction.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <tuple>

namespace
{
// The shelves of a new group: a low shelf at 100 Hz and a high shelf at 1 kHz, flat, Q 0.5.
constexpr double defaultLowShelfHz = 100.0;
constexpr double defaultHighShelfHz = 1000.0;
constexpr double defaultShelfQ = 0.5;

// Input-select bits of the digital channels A and B.
constexpr int digitalInputBits = 1 | 2;

FilterSection makeShelf (const char* type, double frequency)
{
    FilterSection shelf;
    shelf.type = type;
    shelf.frequency = frequency;
    shelf.gain = 0.0;
    shelf.q = defaultShelfQ;
    return shelf;
}

/** A float a caller hands in, kept finite so that the section always writes a number. */
float finiteFloat (float value)
{
    return ValueLimits{}.apply (value);
}

//==============================================================================
// Tonal-balance presets: the high shelf each of presets 0 to 4 sets (the low shelf's gain goes to 0).

struct ProfilePreset
{
    double highShelfHz; // 0: the frequency stays
    double highShelfGainDb;
};

constexpr ProfilePreset profilePresets[]{{0.0, 0.0},       // 0 "None"
                                         {6000.0, -2.0},   // 1 "HF Tilt: 6kHz, -2dB"
                                         {6000.0, -4.0},   // 2 "HF Tilt: 6kHz, -4dB"
                                         {6000.0, 3.0},    // 3 "Video Screen: 6kHz, +3.0dB"
                                         {8000.0, -14.0}}; // 4 "Modified X-Curve"

//==============================================================================
// Paired signal routing: one request to the adapter that carries two frames (without flag and
// without stuffing), which the adapter puts on the bus together.

constexpr uint8_t opPairRouting = KNetProtocol::Opcode::forwardFrames; // the adapter's request that forwards frames
constexpr uint8_t pairRoutingHeader[]{0x05,                            // forward the two frames that follow together
                                      0x0B,                            // fixed parameters of the forwarding
                                      0x00, 0x00, 0x0F, 0xA0};

constexpr int frameTailLength = 3; // CRC high, CRC low, flag: counted in a built request's length
constexpr int minimumRequestLength = 5;

// The first-generation subwoofer's tone: the tenth test-signal value its sine form takes.
constexpr int subGen1ToneValue = 46;

/** The request as a frame without its flag: address, opcode, payload and the CRC of these,
    high byte first. Empty when nothing was built. */
std::vector<uint8_t> frameWithoutFlag (const KNetTransaction& t)
{
    const int dataLength = t.request.length - frameTailLength;

    if (t.request.length < minimumRequestLength || t.request.length > t.request.capacity)
        return {};

    const auto* data = t.request.getData();
    std::vector<uint8_t> part (data, data + dataLength);
    const auto crc = KNetFrame::crc16 (data, dataLength);
    part.push_back (static_cast<uint8_t> (crc >> 8));
    part.push_back (static_cast<uint8_t> (crc & 0xFF));
    return part;
}

/** The second-generation sine tone at the crossover with middle driver and tweeter muted. */
void buildGen2LowTone (KNetTransaction& t, int address, int hz)
{
    KNetRequests::setSignalStateGen2 (t, address, false, false, 0, true, false, false, false, true, true, 0, false, 0,
                                      hz);
}

/** The traits of the record's model; those of no class without a model. */
const ModelTraits& traitsOf (const KNetDevice& device)
{
    return ModelFactory::traitsOf (device.getClassName());
}

void buildSubwooferPart (KNetTransaction& part, const KNetDevice& sub, int address, int hz)
{
    const auto tone = traitsOf (sub).toneAsSubwoofer;

    if (tone == ModelTraits::PairTone::secondGenerationTone)
    {
        buildGen2LowTone (part, address, hz);
    }
    else if (tone == ModelTraits::PairTone::subwooferGen1Tone)
    {
        // The model's own test signal first, then the same values as the forwarded frame.
        const auto played = DeviceModel::SignalState::sine (hz).withMutedMiddle().withMutedTweeter().withNoiseVariant (
            subGen1ToneValue);
        std::ignore = sub.getModel()->setTestSignal (played);
        KNetRequests::setSignalStateSubGen1 (part, address, false, false, 0, true, false, false, false, true, true,
                                             static_cast<float> (subGen1ToneValue), hz);
    }
}

void buildMonitorPart (KNetTransaction& part, const KNetDevice& monitor, int address, int hz)
{
    const auto tone = traitsOf (monitor).toneAsMonitor;

    if (tone == ModelTraits::PairTone::secondGenerationTone)
    {
        buildGen2LowTone (part, address, hz);
    }
    else if (tone == ModelTraits::PairTone::monitorGen1Tone)
    {
        // Every input off (not stored), so that only the forwarded tone plays.
        monitor.getModel()->setInputSelect (0, false, false, true, true);
        KNetRequests::setSignalStateGen1 (part, address, false, false, 0, true, false, false, false, true, true, 0, hz);
    }
}

void logEmptyPart (const char* role, const KNetDevice& device, int address)
{
    juce::Logger::writeToLog ("Paired signal routing: no signal state for the " + juce::String (role) + " (class \"" +
                              device.getClassName() + "\", address " + juce::String (address) +
                              "); its part is sent empty");
}
} // namespace

//==============================================================================
const juce::String SpeakerGroup::notCalibratedText ("Not calibrated!");

SpeakerGroup::Settings::Settings()
    : lowShelf (makeShelf (FilterSection::lowShelf, defaultLowShelfHz)),
      highShelf (makeShelf (FilterSection::highShelf, defaultHighShelfHz)), calibrationText (notCalibratedText),
      calibrationStatus (notCalibratedText)
{
}

SpeakerGroup::SpeakerGroup() : transaction (std::make_unique<KNetTransaction>()) {}

SpeakerGroup::SpeakerGroup (const SpeakerGroup& source, bool copyCalibration)
    : transaction (std::make_unique<KNetTransaction>())
{
    // Texts, shelves and sensitivity start from the defaults; the engine is the owner's to set.
    const auto& from = source.settings;
    auto& to = settings;

    to.volumePreset1 = from.volumePreset1;
    to.volumePreset2 = from.volumePreset2;
    to.crossoverGlobal = from.crossoverGlobal;
    to.bassExtensionMin = from.bassExtensionMin;
    to.bassExtensionMax = from.bassExtensionMax;
    to.bassExtensionMode = from.bassExtensionMode;
    to.microphoneSerial = from.microphoneSerial;
    to.crossoverHz = from.crossoverHz;
    to.inputMode = from.inputMode;
    to.roomFitCloud = from.roomFitCloud;
    to.symmetricalEQ = from.symmetricalEQ;

    // A new group made from this one starts uncalibrated, without system delay and with the
    // default group-delay compensation; a duplicate keeps them.
    if (copyCalibration)
    {
        to.videoDelay = from.videoDelay;
        to.groupDelayCompensation = from.groupDelayCompensation;
        to.mute = from.mute;
        to.dim = from.dim;
        to.subwooferBypass = from.subwooferBypass;
        to.name = from.name;
        to.calibrationText = from.calibrationText;
        to.calibrationStatus = from.calibrationStatus;
        to.roomProfileMidRange = from.roomProfileMidRange;
        to.roomProfileStrength = from.roomProfileStrength;
        to.roomProfile = from.roomProfile;
        to.referenceLevelActive = from.referenceLevelActive;
        to.loudnessSignalLevel = from.loudnessSignalLevel;
        to.loudnessTargetLevel = from.loudnessTargetLevel;
        to.loudnessCalibratedLevel = from.loudnessCalibratedLevel;
        to.lowShelf = from.lowShelf;
        to.highShelf = from.highShelf;
        to.description = from.description;
    }

    for (const auto& member : source.members)
        members.push_back (ModelFactory::copyByClassName (*member, copyCalibration));
}

SpeakerGroup::~SpeakerGroup()
{
    deleteLastFirst (members);
}

void SpeakerGroup::deleteLastFirst (Members& list)
{
    while (!list.empty())
        list.pop_back();
}

bool SpeakerGroup::addModelForDevice (const KNetDevice& device)
{
    members.push_back (ModelFactory::makeForModelNumber (device.getModelName(), device.getTkChannelInput()));
    auto& model = *members.back();
    model.setEngine (engine);

    // A TK channel's model takes its output from the channel record, which has it from its making;
    // without one its requests would stay unsent (every other class ignores the call).
    if (device.isTkMonitor())
        model.setTkOutput (device.getTkOutput());

    // Without an address the model is offline: these only store.
    model.setSerialNumber (device.getSerialNumber());
    model.setDelay (0.0, false);
    model.setLevel (0.0, false);
    model.setGroupDelayCompensation (settings.groupDelayCompensation, false);
    return true;
}

DeviceModel* SpeakerGroup::getMember (int index) const
{
    return index >= 0 && index < getNumMembers() ? members[static_cast<size_t> (index)].get() : nullptr;
}

template <typename Function> void SpeakerGroup::forEachMemberInGroup (Function&& function)
{
    for (auto& member : members)
        if (member->isGroupOn())
            function (*member);
}

//==============================================================================
void SpeakerGroup::setName (const juce::String& name)
{
    settings.name = name.trim();
}

juce::String SpeakerGroup::editableDescription (const juce::String& stored)
{
    return stored == noDescription ? juce::String() : stored;
}

juce::String SpeakerGroup::storedDescription (const juce::String& edited)
{
    return edited.trim().isEmpty() ? juce::String (noDescription) : edited;
}

void SpeakerGroup::getCalibrationTexts (juce::String& text, juce::String& status) const
{
    text = settings.calibrationText;
    status = settings.calibrationStatus;
}

void SpeakerGroup::setCalibrationTexts (const juce::String& text, const juce::String& status)
{
    settings.calibrationText = text;
    settings.calibrationStatus = status;
}

float SpeakerGroup::getVolumePreset (int index) const
{
    if (index == 1)
        return settings.volumePreset1;

    if (index == 2)
        return settings.volumePreset2;

    return otherVolumePresetDb;
}

void SpeakerGroup::setVolumePreset (int index, float dB)
{
    if (index == 1)
        settings.volumePreset1 = finiteFloat (dB);
    else if (index == 2)
        settings.volumePreset2 = finiteFloat (dB);
}

void SpeakerGroup::getCrossoverMode (int& hz, bool& global) const
{
    hz = settings.crossoverHz;
    global = settings.crossoverGlobal;
}

void SpeakerGroup::getLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel) const
{
    signalLevel = settings.loudnessSignalLevel;
    targetLevel = settings.loudnessTargetLevel;
    calibratedLevel = settings.loudnessCalibratedLevel;
}

void SpeakerGroup::setLoudness (int signalLevel, int targetLevel, float calibratedLevel)
{
    settings.loudnessSignalLevel = signalLevel;
    settings.loudnessTargetLevel = targetLevel;
    settings.loudnessCalibratedLevel = finiteFloat (calibratedLevel);
}

void SpeakerGroup::getBassExtensionRange (int& mode, int& minHz, int& maxHz) const
{
    mode = settings.bassExtensionMode;
    minHz = settings.bassExtensionMin;
    maxHz = settings.bassExtensionMax;
}

void SpeakerGroup::getRoomProfile (int& midRange, int& strength) const
{
    midRange = settings.roomProfileMidRange;
    strength = settings.roomProfileStrength;
}

void SpeakerGroup::setRoomProfile (int midRange, int strength)
{
    settings.roomProfileMidRange = midRange;
    settings.roomProfileStrength = strength;
}

int SpeakerGroup::resolveProfilePreset()
{
    if (settings.roomProfile == 0 && settings.roomProfileStrength < 0)
        settings.roomProfile = presetControlledProfile;

    return settings.roomProfile;
}

void SpeakerGroup::getShelves (FilterSection& low, FilterSection& high) const
{
    low = settings.lowShelf;
    high = settings.highShelf;
}

//==============================================================================
void SpeakerGroup::setSensitivity (float dB)
{
    settings.sensitivity = finiteFloat (dB);

    for (auto& member : members)
    {
        member->setGroupSensitivity (settings.sensitivity);
        member->setLevel (member->getLevel(), false); // sent again with the new offset
    }
}

void SpeakerGroup::setVideoDelay (int ms)
{
    settings.videoDelay = ms;

    for (auto& member : members)
        member->setVideoDelay (ms, false);
}

void SpeakerGroup::setGroupDelayCompensation (int mode)
{
    settings.groupDelayCompensation = mode;

    for (auto& member : members)
        member->setGroupDelayCompensation (mode, false);
}

void SpeakerGroup::setCrossoverMode (int hz, bool global)
{
    settings.crossoverGlobal = global;

    if (!global)
        return; // every device keeps its own crossover

    settings.crossoverHz = hz;

    for (auto& member : members)
    {
        int reported = 0;
        member->getCrossover (reported);

        if (reported > 0)
            member->setCrossover (hz, false);
    }
}

void SpeakerGroup::setBassExtensionRange (int mode, int minHz, int maxHz)
{
    // The arguments decide, not the stored values: each end moves so that the two stay apart.
    const bool apartEnough = maxHz - minHz >= minBassExtensionSpacingHz;

    if (maxHz != settings.bassExtensionMax)
        settings.bassExtensionMax = apartEnough ? maxHz : minHz + minBassExtensionSpacingHz;

    settings.bassExtensionMode = mode;

    if (minHz != settings.bassExtensionMin)
        settings.bassExtensionMin = apartEnough ? minHz : maxHz - minBassExtensionSpacingHz;
}

void SpeakerGroup::applyShelves (const FilterSection& low, const FilterSection& high)
{
    settings.lowShelf = low;
    settings.highShelf = high;

    forEachMemberInGroup (
        [this] (DeviceModel& member)
        {
            // Each member limits the values in place; the next member gets them as the group holds them.
            auto frequency = static_cast<float> (settings.lowShelf.frequency);
            auto gain = static_cast<float> (settings.lowShelf.gain);
            member.setLowShelf (0, frequency, gain, false);

            frequency = static_cast<float> (settings.highShelf.frequency);
            gain = static_cast<float> (settings.highShelf.gain);
            member.setHighShelf (0, frequency, gain, false);
        });
}

void SpeakerGroup::applyProfilePreset (int preset)
{
    settings.roomProfile = preset;

    if (preset >= 0 && preset < static_cast<int> (std::size (profilePresets)))
    {
        const auto& shelves = profilePresets[preset];
        settings.lowShelf.gain = 0.0;
        settings.highShelf.gain = shelves.highShelfGainDb;

        if (shelves.highShelfHz > 0.0)
            settings.highShelf.frequency = shelves.highShelfHz;
    }

    // Manual (5) and unknown presets keep the shelves the user set, and still send them.
    const auto low = settings.lowShelf;
    const auto high = settings.highShelf;
    applyShelves (low, high);
}

void SpeakerGroup::backupMembers()
{
    forEachMemberInGroup ([] (DeviceModel& member) { member.backupSettings(); });
}

void SpeakerGroup::setShelvesAndRestoreMembers (const FilterSection& low, const FilterSection& high)
{
    settings.lowShelf = low;
    settings.highShelf = high;

    forEachMemberInGroup (
        [] (DeviceModel& member)
        {
            member.restoreSettings();
            member.sendAllSettings();
        });
}

std::vector<FilterSection> SpeakerGroup::getShelfFilters() const
{
    // The coefficients are worked out in the copies: asking writes nothing into the group.
    auto low = settings.lowShelf;
    auto high = settings.highShelf;
    low.computeCoefficients();
    high.computeCoefficients();
    return {low, high};
}

int SpeakerGroup::getEffectiveInputMode()
{
    if (settings.inputMode != analogInputMode)
        return settings.inputMode;

    for (auto& member : members)
        if (member->isGroupOn() && (member->getInputSelect() & digitalInputBits) != 0)
            return digitalInputMode;

    return analogInputMode;
}

int SpeakerGroup::getMinDelayHeadroom()
{
    int smallest = -1; // none yet

    for (auto& member : members)
    {
        if (!member->getTraits().hasDelayHeadroom)
            continue;

        const int headroom = member->getDelayHeadroom();

        if (smallest == -1 || headroom < smallest)
            smallest = headroom;
    }

    return smallest > 1 ? smallest - 1 : noDelayHeadroomMs;
}

//==============================================================================
void SpeakerGroup::sendPairSignalRouting (int subAddress, int monitorAddress, const KNetDevice& sub,
                                          const KNetDevice& monitor, int, int crossoverHz)
{
    KNetTransaction subPart, monitorPart, outer;
    buildSubwooferPart (subPart, sub, subAddress, crossoverHz);
    buildMonitorPart (monitorPart, monitor, monitorAddress, crossoverHz);

    const auto subFrame = frameWithoutFlag (subPart);
    const auto monitorFrame = frameWithoutFlag (monitorPart);

    // A device of a class without a part still lets the other start: its part goes out empty
    // (length 0), which the adapter forwards as nothing. With both empty there is nothing to send.
    if (subFrame.empty())
        logEmptyPart ("subwoofer", sub, subAddress);

    if (monitorFrame.empty())
        logEmptyPart ("monitor", monitor, monitorAddress);

    if (subFrame.empty() && monitorFrame.empty())
        return;

    outer.startRequest (kvnKNetEngine::adapterAddress, opPairRouting);

    for (auto byte : pairRoutingHeader)
        outer.putByte (byte);

    for (const auto* frame : {&subFrame, &monitorFrame})
    {
        outer.putByte (static_cast<uint8_t> (frame->size()));

        for (auto byte : *frame)
            outer.putByte (byte);
    }

    outer.finishRequest();
    sendThroughEngine (outer);
}

void SpeakerGroup::sendSignalState (int address, int, int frequencyHz, bool first, bool second)
{
    KNetRequests::setSignalStateGen2 (*transaction, address, false, false, 0, true, false, false, false, false, false,
                                      first ? 1 : 0, second, 0, frequencyHz);
    sendThroughEngine (*transaction);
}

void SpeakerGroup::sendThroughEngine (KNetTransaction& t)
{
    if (engine == nullptr)
    {
        juce::Logger::writeToLog ("Group \"" + settings.name + "\": no engine; the signal request is not sent");
        return;
    }

    engine->transact (t); // the reply is not examined
}
