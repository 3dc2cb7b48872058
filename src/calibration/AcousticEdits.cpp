/*
 * Carries the acoustic editor's changes to a device's model and, for a woofer extension, to its
 * partner's. copyForEditor takes the values and filters at open; sendLive then passes on slider
 * moves without storing them, while applyFilterRow stores each filter row at once. An edit ends in
 * storeEdits, which stores the slider values, or in undoEdits, which sends the model's own values
 * again and puts the filters back. The open state must therefore be captured before the first row
 * is applied.
 */
#include "calibration/AcousticEdits.h"

#include "calibration/FilterRowTable.h"
#include "calibration/ResponseReaders.h"
#include "calibration/TonalPresets.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

#include <cmath>

namespace AcousticEdits
{
namespace
{
using Storage = ModelValues::Storage;

// The device's class name wins; without a device the model must not be null.
juce::String classOf (const AcousticTarget& target)
{
    return target.device != nullptr ? target.device->getClassName() : target.model->getClassName();
}

bool mirrorsOnPartner (const AcousticTarget& target)
{
    return target.partnerModel != nullptr && ResponseReaders::isWooferExtensionClass (classOf (target));
}

// A NaN would pass through jlimit, since its comparisons are all false. It becomes the lowest
// value, and so does either infinity.
double clampTo (double value, double lowest, double highest)
{
    return juce::jlimit (lowest, highest, std::isfinite (value) ? value : lowest);
}

void sendValue (DeviceModel& model, Slider slider, double value, bool store)
{
    // The model's setters take the opposite flag: true means do not store.
    const bool noStore = !store;

    switch (slider)
    {
    case Slider::level:
        model.setLevel (value, noStore);
        break;
    case Slider::optionalGain:
        model.setOptionalGain (static_cast<float> (value), noStore);
        break;
    case Slider::delay:
        model.setDelay (value, noStore);
        break;
    case Slider::phase:
        // The cast cuts off the fraction: 90.7 degrees is sent as 90.
        model.setPhase (static_cast<int> (value), noStore);
        break;
    }
}

double clampForSlider (Slider slider, double value)
{
    switch (slider)
    {
    case Slider::level:
        return clampTo (value, minLevelDb, maxLevelDb);
    case Slider::optionalGain:
        return clampTo (value, minOptionalGainDb, maxOptionalGainDb);
    case Slider::delay:
        return clampTo (value, minDelayMs, maxDelayMs);
    case Slider::phase:
        return clampTo (value, minPhaseDegrees, maxPhaseDegrees);
    }

    return value;
}

/** The setter of a row's type on the model: shelves at their position (high shelves - 2), notches
    at position - 4 on classes with shelves (notchOffset for the partner's mirror), at their position
    on the others. */
void setRowOnModel (DeviceModel& model, const juce::String& className, const FilterSection& row, float frequency,
                    float gain, float q, int notchOffset)
{
    DeviceModel& m = model;

    if (FilterRowTable::hasShelves (className))
    {
        if (row.type == FilterSection::lowShelf)
        {
            ModelValues::Shelf shelf{frequency, gain};
            juce::ignoreUnused (m.setLowShelf (row.index, shelf, Storage::store));
        }
        else if (row.type == FilterSection::highShelf)
        {
            // High shelves follow two low ones in the row order: row 2 is high shelf 0, row 3 is
            // high shelf 1.
            ModelValues::Shelf shelf{frequency, gain};
            juce::ignoreUnused (m.setHighShelf (row.index - 2, shelf, Storage::store));
        }
        else if (row.type == FilterSection::notch)
        {
            ModelValues::Notch notch{frequency, gain, q};
            juce::ignoreUnused (m.setNotch (row.index + notchOffset, notch, Storage::store));
        }
    }
    else if (row.type == FilterSection::notch)
    {
        // Without shelves the rows are the notches themselves, and notchOffset plays no part.
        ModelValues::Notch notch{frequency, gain, q};
        juce::ignoreUnused (m.setNotch (row.index, notch, Storage::store));
    }
}

// On a class with shelves the notches start at row 4: 4 - 4 = notch 0 on the device itself, and 4
// + 8 = notch 12 on its partner.
constexpr int ownNotchOffset = -4;
constexpr int partnerNotchOffset = 8; // a woofer extension's notch k drives its monitor's notch k + 12

/** Every filter of a list put back: the section itself, then its setter with the values it had. */
void restoreFilters (DeviceModel& model, const juce::String& className, const std::vector<FilterSection>& filters)
{
    for (const auto& filter : filters)
    {
        model.setFilter (filter);
        // The own offset serves a partner's list too, because that list was read from the partner
        // itself: on a class with shelves its row 16 goes back to its notch 12.
        setRowOnModel (model, className, filter, (float)filter.frequency, (float)filter.gain, (float)filter.q,
                       ownNotchOffset);
    }
}

// Reads each value from the model and sets it there again. Only the two flags of shown are used,
// not its numbers, so live values that were never stored are replaced by the model's.
void sendStored (DeviceModel& model, const Values& shown)
{
    model.setLevel (model.getLevel(), false);
    model.setDelay (model.getDelay(), false);

    if (shown.optionalGainShown)
    {
        float gain = 0.0f;
        model.getOptionalGain (gain);
        model.setOptionalGain (gain, false);
    }

    if (shown.phaseShown)
    {
        int phase = 0;
        model.getPhase (phase);
        model.setPhase (phase, false);
    }
}

// The values go out as given, without the clamping that sendLive does, so they must already lie
// within the slider ranges. The flags keep optional gain and phase away from devices that do not
// show them.
void storeValues (DeviceModel& model, const Values& values)
{
    sendValue (model, Slider::level, values.levelDb, true);
    sendValue (model, Slider::delay, values.delayMs, true);

    if (values.optionalGainShown)
        sendValue (model, Slider::optionalGain, values.optionalGainDb, true);

    if (values.phaseShown)
        sendValue (model, Slider::phase, values.phaseDegrees, true);
}
} // namespace

bool showsPhase (const juce::String& className)
{
    return ModelFactory::traitsOf (className).isSubwoofer();
}

Values readStored (DeviceModel& model, bool optionalGainShown, bool phaseShown)
{
    Values v;
    // Clamped so that the editor starts with numbers its sliders can show; a value that is not
    // finite starts at the lowest.
    v.levelDb = clampTo (model.getLevel(), minLevelDb, maxLevelDb);
    v.delayMs = clampTo (model.getDelay(), minDelayMs, maxDelayMs);
    float gain = 0.0f;
    model.getOptionalGain (gain);
    v.optionalGainDb = (float)clampTo (gain, minOptionalGainDb, maxOptionalGainDb);
    int phase = 0;
    model.getPhase (phase);
    v.phaseDegrees = (int)clampTo (phase, minPhaseDegrees, maxPhaseDegrees);
    v.optionalGainShown = optionalGainShown;
    v.phaseShown = phaseShown;
    return v;
}

// A missing model leaves its list empty, and undoEdits then has no filters to put back for it.
OpenState captureOpenState (const AcousticTarget& target)
{
    OpenState open;

    if (target.model != nullptr)
        open.filters = target.model->getActiveFilters();

    if (target.partnerModel != nullptr)
        open.partnerFilters = target.partnerModel->getActiveFilters();

    return open;
}

Current readCurrent (const AcousticTarget& target)
{
    Current current;

    if (target.model == nullptr)
        return current;

    current.filters = target.model->getActiveFilters();
    auto& shelves = current.shelves;
    // A target outside a group is never locked.
    shelves.locked = target.group != nullptr && TonalPresets::locksSharedShelves (target.group->resolveProfilePreset());
    // Only the first low and the first high shelf are reported as the shared ones.
    const auto low = target.model->getLowShelf (0);
    const auto high = target.model->getHighShelf (0);
    shelves.lowHz = low.frequencyHz;
    shelves.lowDb = low.gainDb;
    shelves.highHz = high.frequencyHz;
    shelves.highDb = high.gainDb;
    return current;
}

DeviceCopy copyForEditor (const AcousticTarget& target)
{
    DeviceCopy copy;
    copy.place = target.place;

    // The place is filled in even so, and the empty class name tells that the rest was not.
    if (target.device == nullptr || target.model == nullptr)
        return copy;

    copy.className = target.device->getClassName();
    copy.supportsOptionalGain = target.device->supportsOptionalGain();
    copy.partnerFound = target.partnerModel != nullptr;
    copy.openState = captureOpenState (target);
    copy.stored = readStored (*target.model, copy.supportsOptionalGain, showsPhase (copy.className));
    target.model->getCrossover (copy.crossoverHz);
    copy.current = readCurrent (target);
    return copy;
}

void sendLive (const AcousticTarget& target, Slider slider, double value)
{
    // A value that is not finite is dropped here, where clampTo would have sent the lowest one.
    if (target.model == nullptr || !std::isfinite (value))
        return;

    const auto clamped = clampForSlider (slider, value);
    sendValue (*target.model, slider, clamped, false);

    // The partner gets the number already clamped, so both models play the same value.
    if (mirrorsOnPartner (target))
        sendValue (*target.partnerModel, slider, clamped, false);
}

void applyFilterRow (const AcousticTarget& target, const FilterSection& row, double frequency, double gain, double q)
{
    if (target.model == nullptr || !(std::isfinite (frequency) && std::isfinite (gain) && std::isfinite (q)))
        return;

    const auto className = classOf (target);
    // The limits come from the target's own class and row; the partner's copy of the row is not
    // clamped again for its class.
    const auto traits = FilterRowTable::deviceRow (className, row.index);
    const auto f = (float)traits.frequency.clamp (frequency);
    const auto g = (float)traits.gain.clamp (gain);
    const auto qq = (float)traits.q.clamp (q);

    setRowOnModel (*target.model, className, row, f, g, qq, ownNotchOffset);

    // Shelf rows keep their positions on the partner; a notch row moves on by 8, so row 5 sets
    // notch 1 here and notch 13 there.
    if (target.partnerModel != nullptr && FilterRowTable::hasShelves (className))
        setRowOnModel (*target.partnerModel, target.partnerModel->getClassName(), row, f, g, qq, partnerNotchOffset);
}

void storeEdits (const AcousticTarget& target, const Values& values)
{
    if (target.model == nullptr)
        return;

    storeValues (*target.model, values);

    if (mirrorsOnPartner (target))
        storeValues (*target.partnerModel, values);

    const int status = target.model->getCalibrationStatusFlag();

    // Status 1 becomes 2 and 3 becomes 4. Other values stay, so storing a second time does not
    // move the status again.
    if (status == 1 || status == 3)
        target.model->setCalibrationStatusFlag (status + 1);
}

void undoEdits (const AcousticTarget& target, const Values& shown, const OpenState& open)
{
    if (target.model == nullptr)
        return;

    sendStored (*target.model, shown);
    // Filter rows were stored as they were edited, so the model no longer holds the old ones; they
    // come from the open state.
    restoreFilters (*target.model, classOf (target), open.filters);

    if (mirrorsOnPartner (target))
    {
        // The partner from its own stored values and its own filters at open (its mirrored notches
        // among them).
        sendStored (*target.partnerModel, shown);
        restoreFilters (*target.partnerModel, target.partnerModel->getClassName(), open.partnerFilters);
    }
}
} // namespace AcousticEdits
