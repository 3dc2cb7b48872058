/*
 * Copies the notches of a calibration result into a model's FilterSet as stored values, from
 * either the optimiser's result text or a RoomFit filter list. Both routes pass over entries
 * without notch data, count the notches that have no place in the model, log that count once and
 * return it; they differ in how the target index is chosen.
 */
#include "devices/NotchImport.h"

namespace
{
void logLeftOut (const juce::String& modelName, int count, const juce::String& what)
{
    if (count > 0)
        juce::Logger::writeToLog (modelName + ": " + juce::String (count) + " " + what +
                                  " of the calibration result left out (the model has no place for them)");
}

bool hasAnyKey (const CalibrationTextResult::Notch& notch)
{
    return notch.frequencyHz.has_value() || notch.gainDb.has_value() || notch.q.has_value();
}
} // namespace

int NotchImport::fromText (FilterSet& filters, const CalibrationTextResult& result, const Placement& placement,
                           const juce::String& modelName)
{
    int leftOut = 0;

    for (int n = 0; n < CalibrationTextResult::numNotches; ++n)
    {
        const auto& notch = result.notches[static_cast<size_t> (n)];

        if (!hasAnyKey (notch))
            continue;

        const int target = placement (n);
        // An empty answer means the model has no notch at this target; a found one supplies the
        // missing keys, so a result with only a gain keeps the stored frequency and Q.
        auto stored = filters.getFilter (FilterKind::notch, target);

        if (!stored.has_value())
        {
            ++leftOut;
            continue;
        }

        filters.setStoredValues (FilterKind::notch, target, notch.frequencyHz.value_or (stored->frequency),
                                 notch.gainDb.value_or (stored->gain), notch.q.value_or (stored->q));
    }

    logLeftOut (modelName, leftOut, "notches");
    return leftOut;
}

int NotchImport::fromRoomFitByPosition (FilterSet& filters, const RoomFitResult& result, const juce::String& modelName)
{
    int leftOut = 0;
    const int places = filters.count (FilterKind::notch);

    for (size_t k = 0; k < result.filters.size(); ++k)
    {
        const auto& filter = result.filters[k];

        if (filter.type != RoomFitResult::notchType)
            continue;

        // k counts entries of every type, so gaps are not closed up: with 3 places, a list of
        // notch, other, notch, notch sets notches 0 and 2 and leaves out the last.
        if (static_cast<int> (k) >= places)
        {
            ++leftOut;
            continue;
        }

        filters.setStoredValues (FilterKind::notch, static_cast<int> (k), filter.frequencyHz, filter.gainDb, filter.q);
    }

    logLeftOut (modelName, leftOut, "notches");
    return leftOut;
}
