/*
 * Describes a second-generation two-way monitor to Gen2Model and adds the behaviour that the
 * description cannot express. The constant description fixes filter layout, delay limit, default
 * crossover and status bits, and both constructors build on it. Filters exist here in two forms:
 * the filter bank, which is sent to the device and tied to the setup table, and a list of
 * FilterSection objects, which the constructors fill from static lists or from the copied model.
 * Sending all settings replays the stored values in a fixed order, while measurement preparation
 * changes the device only as far as its flags ask.
 */
#include "devices/models/TwowayGen2.h"

#include "network/kvnKNetEngine.h"

namespace
{
// Used by both the filter bank layout and the section list, so the two keep the same number of
// notches.
constexpr int numNotches = 16;

// The sections the class appends to the base filter list: two "LPS" and two "HPS" sections and
// sixteen notches at 100 Hz steps, all at 0 dB, Q 1, 48 kHz.
constexpr const char* lowShelfListType = "LPS";
constexpr const char* highShelfListType = "HPS";
constexpr double listNotchSpacingHz = 100.0;
constexpr double listSampleRate = 48000.0;

// With calibration, a copy takes over the base's sections and the four shelves of its source.
constexpr int copiedListSections = DeviceModel::numDefaultFilters + 4;

constexpr Gen2FilterBank::Layout twowayFilters()
{
    Gen2FilterBank::Layout layout;
    layout.sampleRate = 48000;
    layout.numShelves = 2;
    layout.numNotches = numNotches;
    layout.firstNotchFilterNumber = 4;
    layout.highShelfSlope = Gen2FilterBank::ShelfSlope::plain;
    layout.notchLimits = {6.0f, 30.0f, 0.1f, true}; // at most +6 dB; Q 0.1 to 30
    layout.notchFrequency = 1000.0f;
    layout.shelfReadBack = Gen2FilterBank::RateReadBack::askAndRead;
    layout.notchReadBack = Gen2FilterBank::RateReadBack::assumeAndAsk;
    return layout;
}

constexpr Gen2Model::Description twowayDescription()
{
    Gen2Model::Description d;
    d.className = "TwowayGen2";
    d.filters = twowayFilters();
    d.maxDelayMs = 200.0;
    d.flatSendsZeroDelay = true;
    d.defaultCrossoverHz = 85;
    d.storedSwitch = {Gen2Model::StatusBit{0, 0x80}, Gen2Model::StatusBit{3, 0x01}};
    d.storesAfterStartupLevel = false;
    d.inputSelect = &Gen2Model::monitorInputSelect;
    d.inputModeAPrecedes = false; // with both flags set, the modeB column
    return d;
}

// Computed at compile time, so that the description is there before any model is made.
constexpr auto twowayFacts = twowayDescription();

FilterSection listSection (const char* type, int id, double frequency)
{
    FilterSection section;
    section.index = id;
    section.type = type;
    section.frequency = frequency;
    section.gain = 0.0;
    section.q = 1.0;
    section.sampleRate = listSampleRate;
    // Comes last because the coefficients depend on the type, frequency, gain, Q and sample rate
    // set above.
    section.computeCoefficients();
    return section;
}
} // namespace

const Gen2Model::Description TwowayGen2::description = twowayFacts;

TwowayGen2::TwowayGen2() : Gen2Model (description)
{
    shareFilters (startFilterList());
}

TwowayGen2::TwowayGen2 (const TwowayGen2& other, bool copyCalibration) : Gen2Model (other, copyCalibration)
{
    if (!copyCalibration)
    {
        shareFilters (ownFilterSections()); // after the base copy's empty list
        return;
    }

    const auto& from = other.filterList();
    // The cut is by position, so it relies on the order of startFilterList: base sections, low
    // shelves, high shelves, then notches. From an unchanged start list the copy ends after the
    // second high shelf and takes no notch. The minimum keeps the range inside a source list that
    // is shorter, as after a copy without calibration, which holds no base sections.
    const auto count = std::min (static_cast<size_t> (copiedListSections), from.size());
    editableFilters().assign (from.begin(), from.begin() + static_cast<long> (count));
}

const std::vector<FilterSection>& TwowayGen2::ownFilterSections()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every model.
    static const std::vector<FilterSection> list = []
    {
        std::vector<FilterSection> sections;

        // Ids restart at 1 for each type, so a section is identified by its type and id together,
        // not by the id alone.
        for (int id = 1; id <= 2; ++id)
            sections.push_back (listSection (lowShelfListType, id, Gen2FilterBank::defaultLowShelfHz));

        for (int id = 1; id <= 2; ++id)
            sections.push_back (listSection (highShelfListType, id, Gen2FilterBank::defaultHighShelfHz));

        // Notch 1 lies at 100 Hz and notch 16 at 1600 Hz, whereas the filter bank layout gives its
        // notches 1000 Hz.
        for (int id = 1; id <= numNotches; ++id)
            sections.push_back (listSection (FilterSection::notch, id, listNotchSpacingHz * id));

        return sections;
    }();

    return list;
}

const std::vector<FilterSection>& TwowayGen2::startFilterList()
{
    static const std::vector<FilterSection> list = []
    {
        auto sections = defaultFilters();
        // Both iterators must belong to one vector, which holds because ownFilterSections returns
        // the same static list at each call.
        sections.insert (sections.end(), ownFilterSections().begin(), ownFilterSections().end());
        return sections;
    }();

    return list;
}

//==============================================================================
SetupSectionTable TwowayGen2::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn, CommonKey::level, CommonKey::calibrationLevel});
    table.add ("Optional_Gain", SetupField::integer (optionalGain));
    addCommonKeys (table,
                   {CommonKey::delay, CommonKey::videoDelay, CommonKey::groupSensitivity, CommonKey::calibrationGroupId,
                    CommonKey::calibrationStatusFlag, CommonKey::input, CommonKey::input1Channel});
    table.add ("CrossoverFrequency(Hz)", SetupField::integer (crossover));
    getFilterBank().addSetupBlocks (table, FilterSet::NotchRateLine::read);
    return table;
}

//==============================================================================
bool TwowayGen2::sendAllSettings()
{
    flat = false;
    sendInit();

    // Every device gets the refresh, whether or not this one is online.
    if (auto* engine = getEngine())
        engine->broadcastRefresh();

    setDelay (delay, false);
    setLevel (level, false);
    setOptionalGain (static_cast<float> (optionalGain), false);
    getFilterBank().sendStored (link);
    // Only this result is returned, so a true value says nothing about delay, level, optional gain
    // or filters. It is kept in a variable because the bypass request still has to follow the
    // crossover.
    const bool crossoverTaken = setCrossover (crossover, false);
    sendBassManagementBypassOff();
    return crossoverTaken;
}

bool TwowayGen2::prepareForMeasurement (float masterLevelDb, int, bool shouldBeFlat, bool fullBand)
{
    if (!isOnline())
        return false;

    if (shouldBeFlat)
        setFlat (true);

    // Follows the flat step, so the full-band crossover is the last one sent when both flags are
    // set. With neither flag, only the master volume and the measurement state are sent.
    if (fullBand)
        sendFullBandCrossover();

    getEngine()->setMasterVolume (masterLevelDb);
    sendMeasurementState();
    return true;
}

//==============================================================================
bool TwowayGen2::importCalibrationText (juce::InputStream& stream)
{
    return importMonitorCalibrationText (stream);
}

bool TwowayGen2::importRoomFitResult (const juce::var& object)
{
    return importMonitorRoomFitResult (object);
}
