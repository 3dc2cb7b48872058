/*
 * Holds the parts of a device model that do not depend on the device: its copy rules, its setup
 * section, its filter list, and the arithmetic that turns a level or delay into the value sent.
 * Setup text goes through a SetupSectionTable bound to the model's fields, and makeSectionTable()
 * supplies that table for writing and reading alike. Level and delay pass through ValueLimits,
 * reach their field unless noStore is set, and leave through the link. The overloads with value
 * types unpack their argument and call the virtual operations.
 */
#include "devices/DeviceModel.h"

#include "devices/ModelFactory.h"

#include "devices/ValueLimits.h"
#include "devices/sections/SetupText.h"
#include "network/KNetRequests.h"

namespace
{
// The base filter list: section p at 100 p Hz, -10 dB, Q 10, 48 kHz.
constexpr double defaultFilterSpacingHz = 100.0;
constexpr double defaultFilterGainDb = -10.0;
constexpr double defaultFilterQ = 10.0;
constexpr double defaultFilterSampleRate = 48000.0;

// What the copy constructor gives the ratings of the last room calibration: none.
constexpr float noRating = -1.0f;
} // namespace

DeviceModel::DeviceModel() = default;

const std::vector<FilterSection>& DeviceModel::defaultFilters()
{
    // Designed once: every model starts with the same list (a setup file builds thousands).
    static const std::vector<FilterSection> list = []
    {
        std::vector<FilterSection> sections;
        sections.reserve (numDefaultFilters);

        for (int p = 0; p < numDefaultFilters; ++p)
        {
            FilterSection section;
            // The index equals the position in the list; setFilter() relies on this when it puts
            // an edited section back in its place.
            section.index = p;
            section.type = FilterSection::notch;
            // Section 0 therefore sits at 0 Hz, section 1 at 100 Hz and the last, section 19, at
            // 1900 Hz.
            section.frequency = defaultFilterSpacingHz * p;
            section.gain = defaultFilterGainDb;
            section.q = defaultFilterQ;
            section.sampleRate = defaultFilterSampleRate;
            // This comes after the parameters are set, because the coefficients are derived from
            // them.
            section.computeCoefficients();
            sections.push_back (section);
        }

        return sections;
    }();

    return list;
}

// Copy on write: a non-null sharedFilters means the model still reads the common list, null means
// ownFilters counts. A reference taken from filterList() before the first change goes on showing
// the shared list, so fetch it again after an edit.
std::vector<FilterSection>& DeviceModel::editableFilters()
{
    if (sharedFilters != nullptr)
    {
        // Copy before clearing the pointer, since the pointer is the only way to the shared list
        // from here. Writing through it instead would change the filters of every model that
        // shares it.
        ownFilters = *sharedFilters;
        sharedFilters = nullptr;
    }

    return ownFilters;
}

// The bass extension values and all backup fields are not in this list, so they start at their
// header defaults even with copyCalibration. With sharedFilters null and ownFilters empty,
// setFilter() refuses every section until a list is provided.
DeviceModel::DeviceModel (const DeviceModel& other, bool copyCalibration)
    : link (other.getEngine(), other.getSerialNumber()), groupOn (other.groupOn),
      calibrationGroupId (other.calibrationGroupId), subwooferGroupId (other.subwooferGroupId),
      inputChannel (other.inputChannel), inputSelect (other.inputSelect), rateFlatness (noRating),
      rateCorrelated (noRating), groupDelayCompensation (other.groupDelayCompensation),
      sharedFilters (nullptr) // a copy starts with an empty list
{
    if (copyCalibration)
    {
        level = other.level;
        calibrationLevel = other.calibrationLevel;
        delay = other.delay;
        videoDelay = other.videoDelay;
        groupSensitivity = other.groupSensitivity;
        calibrationStatusFlag = other.calibrationStatusFlag;
    }
}

DeviceModel::~DeviceModel() = default;

//==============================================================================
bool DeviceModel::writeSetupLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    return SetupText::writeLine (stream, key, value);
}

bool DeviceModel::readSetupLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    // False only when the stream had nothing left to read.
    return SetupText::readLine (stream, key, value);
}

SetupSectionTable DeviceModel::makeSetupTable()
{
    // The class name is read at the time of the call, so className must be set before a table is
    // made.
    return SetupSectionTable (className, link.serialField());
}

// A class that writes the common section and more can start from this table and add its own keys.
// The order of the keys below is the order in which they are added to the table.
SetupSectionTable DeviceModel::makeBaseSetupTable()
{
    auto table = makeSetupTable();
    table.withoutClosingBlankLine();
    addCommonKeys (table, {CommonKey::level, CommonKey::calibrationLevel, CommonKey::delay, CommonKey::videoDelay,
                           CommonKey::groupSensitivity, CommonKey::groupDelayCompensation,
                           CommonKey::calibrationGroupId, CommonKey::subwooferGroupId, CommonKey::calibrationStatusFlag,
                           CommonKey::input, CommonKey::groupOn});
    return table;
}

// The one place to override for a different section: writeSetupSection() and readSetupSection()
// both ask here, so a key added to the table is written and read in the same format.
SetupSectionTable DeviceModel::makeSectionTable()
{
    return makeBaseSetupTable();
}

// The section is the table makeSectionTable() gives: the base's common keys, or a class's own.
bool DeviceModel::writeSetupSection (juce::OutputStream& stream)
{
    return makeSectionTable().write (stream);
}

bool DeviceModel::readSetupSection (juce::InputStream& stream)
{
    return makeSectionTable().read (stream);
}

void DeviceModel::addCommonKeys (SetupSectionTable& table, std::initializer_list<CommonKey> keys)
{
    // Position i holds the key text of input i + 1, the same offset that inputChannel uses.
    static constexpr const char* inputChannelKeys[] = {
        "Input1_AES_EBUChannel", "Input2_AES_EBUChannel", "Input3_AES_EBUChannel", "Input4_AES_EBUChannel",
        "Input5_AES_EBUChannel", "Input6_AES_EBUChannel", "Input7_AES_EBUChannel", "Input8_AES_EBUChannel"};

    // The switch has no default, so a CommonKey added to the enum without a case here would be
    // passed over and its value would be missing from the section.
    for (auto key : keys)
    {
        switch (key)
        {
        case CommonKey::groupOn:
            table.add ("Group_ON", SetupField::flag (groupOn));
            break;
        case CommonKey::level:
            table.add ("Level_Sensitivity", SetupField::decimal (level));
            break;
        case CommonKey::calibrationLevel:
            table.add ("Calibration_Level", SetupField::decimal (calibrationLevel));
            break;
        case CommonKey::delay:
            table.add ("Time-of-flight_Compensation", SetupField::decimal (delay));
            break;
        case CommonKey::videoDelay:
            table.add ("Video_Delay", SetupField::wholeNumber (videoDelay));
            break;
        case CommonKey::groupSensitivity:
            table.add ("Group_Sensitivity", SetupField::pointDecimal (groupSensitivity));
            break;
        case CommonKey::groupDelayCompensation:
            table.add ("GroupDelayCompensation", SetupField::integer (groupDelayCompensation));
            break;
        case CommonKey::calibrationGroupId:
            table.add ("CalibrationGroupID", SetupField::integer (calibrationGroupId));
            break;
        case CommonKey::subwooferGroupId:
            table.add ("SubwooferGroupID", SetupField::integer (subwooferGroupId));
            break;
        case CommonKey::calibrationStatusFlag:
            table.add ("CalibrationStatusFlag", SetupField::integer (calibrationStatusFlag));
            break;
        case CommonKey::input:
            table.add ("Input", SetupField::integer (inputSelect));
            break;
        case CommonKey::input1Channel:
        case CommonKey::input2Channel:
        case CommonKey::input3Channel:
        case CommonKey::input4Channel:
        case CommonKey::input5Channel:
        case CommonKey::input6Channel:
        case CommonKey::input7Channel:
        case CommonKey::input8Channel:
        {
            // The distance from input1Channel picks both the key text and the array element:
            // input3Channel gives 2, hence Input3_AES_EBUChannel and inputChannel[2]. This needs
            // the eight enumerators to stay consecutive and in ascending order.
            const auto input = static_cast<size_t> (key) - static_cast<size_t> (CommonKey::input1Channel);
            table.add (inputChannelKeys[input], SetupField::integer (inputChannel[input]));
            break;
        }
        case CommonKey::rateFlatness:
            table.add ("RateFlatness", SetupField::decimal (rateFlatness));
            break;
        case CommonKey::rateCorrelated:
            table.add ("RateCorrelated", SetupField::decimal (rateCorrelated));
            break;
        case CommonKey::bassExtensionXo:
            table.add ("BassExtensionXO(Hz)", SetupField::integer (bassExtensionXo));
            break;
        case CommonKey::bassExtensionMode:
            table.add ("BassExtensionMode", SetupField::integer (bassExtensionMode));
            break;
        }
    }
}

const ModelTraits& DeviceModel::getTraits() const
{
    // The lookup goes by name, so it depends on className being set; a copied model has an empty
    // name until its class sets one.
    return ModelFactory::traitsOf (className);
}

juce::String DeviceModel::getSerialText()
{
    return juce::String (getSerialNumber());
}

//==============================================================================
// Base bodies of the operations that most classes do not replace: nothing is stored or sent.

bool DeviceModel::prepareWooferSystemMeasurement (float, int, bool, bool, bool, bool, bool)
{
    return false;
}

// The reference is left untouched here, so a caller may use the value only when the result is
// true. The other base getters that return false work the same way.
bool DeviceModel::getPassThrough (bool&)
{
    return false;
}

bool DeviceModel::setPassThrough (bool, bool)
{
    return false;
}

bool DeviceModel::setRollOff (int, bool)
{
    return false;
}

// The 0 is the return value only; the argument keeps whatever the caller had in it.
int DeviceModel::getRollOff (int&)
{
    return 0;
}

// Both outputs are set to 0 here and the fields are not consulted; bassExtensionXo itself starts
// at 1.
void DeviceModel::getBassExtension (int& mode, int& crossoverHz)
{
    mode = 0;
    crossoverHz = 0;
}

bool DeviceModel::setBassExtensionMode (int, bool)
{
    return false;
}

bool DeviceModel::setBassExtensionCrossover (int, bool)
{
    return false;
}

// Nothing is written and nothing is returned, so a caller can't tell that the class has no phase:
// it must initialise its variable before the call.
void DeviceModel::getPhase (int&) {}

bool DeviceModel::setPhase (int, bool)
{
    return false;
}

juce::String DeviceModel::getPhaseCalibratedWith()
{
    return {};
}

void DeviceModel::setPhaseCalibratedWith (const juce::String&) {}

void DeviceModel::getLfeRouting (int&, int&, int&, int&, int&) {}

bool DeviceModel::setLfeRouting (int, int, bool, bool, int, bool)
{
    return false;
}

bool DeviceModel::setGroupDelayCompensation (int, bool)
{
    return false;
}

bool DeviceModel::getGroupDelayCompensation (int&)
{
    return false;
}

bool DeviceModel::setPolarityInverted (bool, bool)
{
    return false;
}

bool DeviceModel::getPolarityInverted (bool&)
{
    return false;
}

void DeviceModel::setTkOutput (int) {}

int DeviceModel::getTkOutput()
{
    return 0;
}

bool DeviceModel::setMultiChannelAes (int, bool)
{
    return false;
}

bool DeviceModel::getMultiChannelAes (int&)
{
    return false;
}

bool DeviceModel::setReferenceNoise (bool)
{
    return false;
}

bool DeviceModel::setCalibrationRatings (float, float)
{
    return false;
}

bool DeviceModel::getCalibrationRatings (float&, float&)
{
    return false;
}

std::vector<FilterSection> DeviceModel::getActiveFilters()
{
    return {};
}

//==============================================================================
void DeviceModel::setInputChannels (int ch1, int ch2, int ch3, int ch4)
{
    // Only the fields change here; no request goes out.
    inputChannel[0] = ch1;
    inputChannel[1] = ch2;
    inputChannel[2] = ch3;
    inputChannel[3] = ch4;
}

int DeviceModel::getInputChannel (int input) const
{
    // Inputs count from 1, the array from 0: input 1 reads element 0 and input 8 element 7, while
    // 0 or 9 gives 0 instead of reading outside the array.
    return input >= 1 && input <= numInputChannels ? inputChannel[static_cast<size_t> (input - 1)] : 0;
}

bool DeviceModel::setFilter (FilterSection section)
{
    // The editor gives back sections it took from this list or from getActiveFilters(); a position
    // outside the list has no section to replace, so it is dropped like a section for an empty list.
    if (section.index < 0 || section.index >= static_cast<int> (filterList().size()))
        return false;

    // The index was checked first, so a refused section does not make the model copy the shared
    // list. The section came by value: the new coefficients go into the list, not into the
    // caller's object.
    section.computeCoefficients();
    editableFilters()[static_cast<size_t> (section.index)] = section;
    return true;
}

double DeviceModel::calibrationLevelOrZero() const
{
    // An exact comparison is enough, because -999 is stored as that constant and not computed. The
    // caller sees the same 0 for no calibration and for a calibration level of 0 dB.
    return calibrationLevel == noCalibrationLevel ? 0.0 : calibrationLevel;
}

void DeviceModel::storeCalibrationLevel (double dB)
{
    // The third number is what NaN turns into; being noCalibrationLevel, it makes
    // calibrationLevelOrZero() give 0 afterwards.
    calibrationLevel = ValueLimits{-ValueLimits::unlimited, ValueLimits::unlimited, noCalibrationLevel}.finite (dB);
}

bool DeviceModel::storeAndSendLevel (double dB, bool noStore)
{
    // This runs before both the store and the request, so a NaN reaches neither the field nor the
    // device.
    dB = ValueLimits{}.finite (dB);

    if (!noStore)
        level = dB;

    // The request caps the level at 0 dB.
    const auto sent = static_cast<float> (flat ? dB : groupSensitivity + dB);
    // With a group sensitivity of -3 and dB at -10, -13 is sent, or -10 while flat. With 5 and -2
    // the sum is 3, which the request caps at 0. The field keeps dB without the group's share, so
    // a changed sensitivity counts from the next send on.
    return link.send ([sent] (KNetTransaction& t, int address) { KNetRequests::setLevelGain (t, address, sent); });
}

bool DeviceModel::storeAndSendDelay (double ms, bool noStore, double maxDelayMs, bool flatSendsZero)
{
    const ValueLimits range{0.0, maxDelayMs, 0.0};
    // This only removes NaN and infinities. The range is applied separately below, once to the
    // value stored and once to the sum sent.
    ms = range.finite (ms);

    if (!noStore)
        delay = range.apply (ms);

    // The sum uses the unclamped ms. With a limit of 200 and a video delay of 20, ms = -5 stores 0
    // but sends 15, and ms = 190 stores 190 but sends 200 instead of 210. The zero for flat drops
    // the video delay as well.
    const double wanted = flat && flatSendsZero ? 0.0 : ms + videoDelay;
    const auto sent = static_cast<float> (range.apply (wanted));
    return link.transact ([sent] (KNetTransaction& t, int address)
                          { KNetRequests::setDelaySamples (t, address, sent); });
}

int DeviceModel::delayHeadroom (double maxDelayMs) const
{
    // A limit of 200 with a stored delay of 12.7 leaves 187.3, given as 187. The video delay is
    // not subtracted, although it shares the same limit when the delay is sent.
    return SetupText::truncateToInt (maxDelayMs - delay);
}

//==============================================================================
double DeviceModel::parseDecimal (const juce::String& text)
{
    return SetupText::parseDecimal (text);
}

double DeviceModel::phaseToDelayMs (int degrees, int frequencyHz)
{
    return SetupText::phaseToDelayMs (degrees, frequencyHz);
}

bool DeviceModel::readCalibrationTextLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    // False only when the stream had nothing left to read.
    return SetupText::readCalibrationTextLine (stream, key, value);
}

//==============================================================================
DeviceModel::Shelf DeviceModel::getLowShelf (int index)
{
    Shelf shelf;
    // The three arguments select the virtual getter. A class whose getter does nothing leaves the
    // new Shelf as it was constructed, and that is what the caller receives.
    getLowShelf (index, shelf.frequencyHz, shelf.gainDb);
    return shelf;
}

DeviceModel::Shelf DeviceModel::getHighShelf (int index)
{
    Shelf shelf;
    getHighShelf (index, shelf.frequencyHz, shelf.gainDb);
    return shelf;
}

bool DeviceModel::setLowShelf (int index, Shelf& shelf, Storage storage)
{
    // The shelf's own members go in by reference, so the limits a class applies show up in the
    // caller's shelf; copies would lose them.
    return setLowShelf (index, shelf.frequencyHz, shelf.gainDb, ModelValues::isNoStore (storage));
}

bool DeviceModel::setHighShelf (int index, Shelf& shelf, Storage storage)
{
    return setHighShelf (index, shelf.frequencyHz, shelf.gainDb, ModelValues::isNoStore (storage));
}

DeviceModel::Notch DeviceModel::getNotch (int index)
{
    Notch notch;
    getNotch (index, notch.frequencyHz, notch.gainDb, notch.q);
    return notch;
}

bool DeviceModel::setNotch (int index, Notch& notch, Storage storage)
{
    // As with the shelves, the three members are passed by reference so that limited values come
    // back to the caller.
    return setNotch (index, notch.frequencyHz, notch.gainDb, notch.q, ModelValues::isNoStore (storage));
}

bool DeviceModel::setTestSignal (const SignalState& state)
{
    constexpr int unusedValue = 0; // the third value of the flag row is read by no class
    // Most of these arguments are bools matched by position alone, so two swapped ones would still
    // compile. Keep the order equal to that of the virtual declaration.
    return setTestSignal (state.noise, state.pinkNoise, unusedValue, state.sineTone, state.measurement, state.muteAll,
                          state.muteWoofer, state.muteMiddle, state.muteTweeter, state.noiseVariant, state.sineHz);
}

DeviceModel::LfeRouting DeviceModel::getLfeRouting()
{
    // The zeros matter: the base getLfeRouting() writes nothing, and a class without this routing
    // then yields channel 0, crossover 0 and both switches off instead of undefined values.
    int channel = 0, crossoverHz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    getLfeRouting (channel, crossoverHz, plus10, redirect, redirectChannel);
    // The virtual getter reports the two switches as int, so any value other than 0 counts as on.
    return {channel, crossoverHz, plus10 != 0, redirect != 0, redirectChannel};
}

bool DeviceModel::setLfeRouting (const LfeRouting& routing, Storage storage)
{
    return setLfeRouting (routing.lfeChannel, routing.crossoverHz, routing.plus10Db, routing.redirect,
                          routing.redirectChannel, ModelValues::isNoStore (storage));
}

bool DeviceModel::setInputSelect (const InputRouting& routing, bool send, Storage storage)
{
    // The two choices are independent: storage decides whether the routing is kept, send whether
    // it goes to the device.
    return setInputSelect (routing.mask, routing.modeA, routing.modeB, send, ModelValues::isNoStore (storage));
}
