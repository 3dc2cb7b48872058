#include "devices/FilterSet.h"

#include "devices/sections/SetupSectionTable.h"

#include <algorithm>

FilterSet::FilterSet (int numShelves, int numNotches, float defaultNotchFrequency)
    : notchFrequency (defaultNotchFrequency)
{
    lowShelves.resize (static_cast<size_t> (std::max (0, numShelves)));
    highShelves.resize (lowShelves.size());
    notches.resize (static_cast<size_t> (std::max (0, numNotches)));
}

std::vector<FilterSet::Filter>& FilterSet::filtersOf (FilterKind kind)
{
    return kind == FilterKind::lowShelf ? lowShelves : (kind == FilterKind::highShelf ? highShelves : notches);
}

const std::vector<FilterSet::Filter>& FilterSet::filtersOf (FilterKind kind) const
{
    return kind == FilterKind::lowShelf ? lowShelves : (kind == FilterKind::highShelf ? highShelves : notches);
}

int FilterSet::count (FilterKind kind) const
{
    return static_cast<int> (filtersOf (kind).size());
}

FilterSet::Filter* FilterSet::find (FilterKind kind, int index)
{
    auto& filters = filtersOf (kind);
    return index >= 0 && index < static_cast<int> (filters.size()) ? &filters[static_cast<size_t> (index)] : nullptr;
}

std::optional<FilterSet::Filter> FilterSet::getFilter (FilterKind kind, int index) const
{
    const auto& filters = filtersOf (kind);

    if (index < 0 || index >= static_cast<int> (filters.size()))
        return std::nullopt;

    return filters[static_cast<size_t> (index)];
}

float FilterSet::limitFrequency (float frequency, float defaultFrequency)
{
    return ValueLimits{-ValueLimits::unlimited, ValueLimits::unlimited, defaultFrequency}.apply (frequency);
}

float FilterSet::limitGain (float gain, float maxGainDb)
{
    return ValueLimits{-ValueLimits::unlimited, maxGainDb, 0.0}.apply (gain);
}

void FilterSet::limitAndStoreShelf (Filter& filter, FilterKind kind, float& frequency, float& gain, float maxGainDb,
                                    bool noStore)
{
    frequency = limitFrequency (frequency, kind == FilterKind::lowShelf ? defaultLowShelfHz : defaultHighShelfHz);
    gain = limitGain (gain, maxGainDb);

    if (!noStore)
    {
        filter.frequency = frequency;
        filter.gain = gain;
    }
}

bool FilterSet::storeImported (FilterKind kind, int index, std::optional<float> frequency, std::optional<float> gain,
                               std::optional<float> q)
{
    auto* filter = find (kind, index);

    if (filter == nullptr)
        return false;

    if (frequency.has_value())
        filter->frequency = limitFrequency (*frequency, defaultFrequency (kind));

    if (gain.has_value())
        filter->gain = limitGain (*gain, static_cast<float> (ValueLimits::unlimited));

    if (q.has_value() && kind == FilterKind::notch)
        filter->q = ValueLimits{-ValueLimits::unlimited, ValueLimits::unlimited, defaultQ}.apply (*q);

    return true;
}

void FilterSet::clearGainsFrom (FilterKind kind, int firstIndex)
{
    for (int i = std::max (0, firstIndex); i < count (kind); ++i)
        filtersOf (kind)[static_cast<size_t> (i)].gain = 0.0f;
}

float FilterSet::defaultFrequency (FilterKind kind) const
{
    if (kind == FilterKind::notch)
        return notchFrequency;

    return kind == FilterKind::lowShelf ? defaultLowShelfHz : defaultHighShelfHz;
}

void FilterSet::resetToDefaults (int sampleRate)
{
    for (auto& f : lowShelves)
        f = {defaultLowShelfHz, 0.0f, defaultQ, sampleRate};

    for (auto& f : highShelves)
        f = {defaultHighShelfHz, 0.0f, defaultQ, sampleRate};

    for (auto& f : notches)
        f = {notchFrequency, 0.0f, defaultQ, sampleRate};
}

void FilterSet::getShelf (DeviceLink& link, FilterKind kind, int index, float& frequency, float& gain)
{
    if (auto* filter = findShelf (kind, index))
    {
        learnRate (link, kind, index, *filter);
        frequency = filter->frequency;
        gain = filter->gain;
    }
}

void FilterSet::getNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q)
{
    if (auto* filter = find (FilterKind::notch, index))
    {
        learnRate (link, FilterKind::notch, index, *filter);
        frequency = filter->frequency;
        gain = filter->gain;
        q = filter->q;
    }
}

bool FilterSet::sendStoredOrNeutral (DeviceLink& link, FilterKind kind, int index, bool noStore, bool neutral)
{
    auto filter = getFilter (kind, index);

    if (!filter.has_value())
        return false;

    if (neutral)
        filter->gain = 0.0f;

    if (kind == FilterKind::notch)
        return setNotch (link, index, filter->frequency, filter->gain, filter->q, noStore);

    return setShelf (link, kind, index, filter->frequency, filter->gain, noStore);
}

bool FilterSet::resend (DeviceLink& link, FilterKind kind, int index, bool noStore)
{
    return sendStoredOrNeutral (link, kind, index, noStore, false);
}

bool FilterSet::sendNeutral (DeviceLink& link, FilterKind kind, int index, bool noStore)
{
    return sendStoredOrNeutral (link, kind, index, noStore, true);
}

void FilterSet::sendStored (DeviceLink& link)
{
    for (auto kind : FilterKinds::all)
        for (int i = 0; i < count (kind); ++i)
            resend (link, kind, i, false);
}

void FilterSet::sendNeutral (DeviceLink& link)
{
    for (auto kind : FilterKinds::all)
        for (int i = 0; i < count (kind); ++i)
            sendNeutral (link, kind, i, true);
}

void FilterSet::copyFiltersFrom (const FilterSet& source)
{
    const auto copyKind = [] (std::vector<Filter>& filters, const std::vector<Filter>& from)
    { std::copy_n (from.begin(), std::min (filters.size(), from.size()), filters.begin()); };

    copyKind (lowShelves, source.lowShelves);
    copyKind (highShelves, source.highShelves);
    copyKind (notches, source.notches);
}

void FilterSet::backup()
{
    lowBackup = lowShelves;
    highBackup = highShelves;
    notchBackup = notches;
}

void FilterSet::restore()
{
    const auto restoreKind = [] (std::vector<Filter>& filters, const std::vector<Filter>& saved)
    {
        for (size_t i = 0; i < saved.size() && i < filters.size(); ++i)
        {
            filters[i].frequency = saved[i].frequency;
            filters[i].gain = saved[i].gain;
            filters[i].q = saved[i].q;
        }
    };

    restoreKind (lowShelves, lowBackup);
    restoreKind (highShelves, highBackup);
    restoreKind (notches, notchBackup);
}

std::vector<FilterSection> FilterSet::makeGraphSections (int shelfSampleRate, int notchSampleRate) const
{
    std::vector<FilterSection> sections;

    for (auto kind : FilterKinds::all)
    {
        const int rate = kind == FilterKind::notch ? notchSampleRate : shelfSampleRate;

        for (const auto& filter : filtersOf (kind))
            sections.push_back (FilterKinds::makeGraphSection (kind, static_cast<int> (sections.size()),
                                                               filter.frequency, filter.gain, filter.q,
                                                               rate != 0 ? rate : filter.sampleRate));
    }

    return sections;
}

void FilterSet::addBlock (SetupSectionTable& table, const char* key, FilterKind kind, NotchRateLine notchRateLine)
{
    if (count (kind) == 0)
        return;

    const bool isNotch = kind == FilterKind::notch;
    const bool resetsRate = isNotch && notchRateLine == NotchRateLine::resetOnRead;

    SetupSectionTable::Block block;
    block.key = key;
    if (isNotch)
        block.lineKeys = {"Frequency", "Gain", "Q_Value", "SR"};
    else
        block.lineKeys = {"Frequency", "Gain", "SR"};
    block.lastWritten = count (kind);
    block.field = [this, kind, isNotch, resetsRate] (int index, int line)
    {
        auto& filter = filtersOf (kind)[static_cast<size_t> (index)];

        if (line == 0)
            return SetupField::decimal (filter.frequency);
        if (line == 1)
            return SetupField::decimal (filter.gain);
        if (isNotch && line == 2)
            return SetupField::decimal (filter.q);
        return resetsRate ? SetupField::integerResetOnRead (filter.sampleRate, filter.sampleRateInFile)
                          : SetupField::integer (filter.sampleRate);
    };

    table.addBlock (std::move (block));
}

void FilterSet::addSetupBlocks (SetupSectionTable& table, NotchRateLine notchRateLine)
{
    addBlock (table, "LP_Shelve", FilterKind::lowShelf, notchRateLine);
    addBlock (table, "HP_Shelve", FilterKind::highShelf, notchRateLine);
    addBlock (table, "Notch", FilterKind::notch, notchRateLine);
}
