/*
 * Copies the values of a calibration result into a model's delay and level fields and into its
 * FilterSet, where every filter write goes through storeImported. Text results carry optional
 * values, so an absent delay or level leaves the field alone, while RoomFit results overwrite both
 * fields. The notch functions differ in how a list entry finds its place: by a running count, by
 * its own position, or through a placement function given by the caller. Notches without a place
 * are dropped, and some of the functions log how many.
 */
#include "devices/results/ResultMapping.h"

#include <algorithm>

namespace
{
constexpr double msPerSecond = 1000.0;

void storeNotch (FilterSet& filters, int index, const RoomFitResult::Filter& filter)
{
    filters.storeImported (FilterKind::notch, index, filter.frequencyHz, filter.gainDb, filter.q);
}

// Writes nothing for a count of 0, so callers can pass their tally without testing it.
void logLeftOut (const juce::String& modelName, int count)
{
    if (count > 0)
        juce::Logger::writeToLog (modelName + ": " + juce::String (count) +
                                  " notches of the calibration result left out (the model has no place for them)");
}
} // namespace

double ResultMapping::delayMs (float seconds)
{
    return static_cast<double> (seconds) * msPerSecond;
}

// Both fields are overwritten. A correction of 2.5 dB with an adjustment of 1 dB gives a level of
// -1.5 dB.
void ResultMapping::storeRoomFitDelayAndLevel (const RoomFitResult& result, double& delay, double& level,
                                               double levelAdjustDb)
{
    delay = delayMs (result.delaySeconds);

    // 0 - x, not -x: a correction of 0 gives a level of 0, never -0 (which the setup file would show).
    level = 0.0 - static_cast<double> (result.levelCorrectionDb) + levelAdjustDb;
}

void ResultMapping::storeTextDelayAndLevel (const CalibrationTextResult& result, double& delay, double& level)
{
    if (result.timeOfFlightSeconds.has_value())
        delay = delayMs (*result.timeOfFlightSeconds);

    if (result.levelDb.has_value())
        level = *result.levelDb;
}

void ResultMapping::storeTextNotches (FilterSet& filters, const CalibrationTextResult& result, int count)
{
    // The smallest of the three limits keeps both indices in range; a count of 0 or less stores
    // nothing.
    const int last = std::min ({count, CalibrationTextResult::numNotches, filters.count (FilterKind::notch)});

    for (int i = 0; i < last; ++i)
    {
        const auto& notch = result.notches[static_cast<size_t> (i)];
        filters.storeImported (FilterKind::notch, i, notch.frequencyHz, notch.gainDb, notch.q);
    }
}

void ResultMapping::storeTextShelves (FilterSet& filters, const CalibrationTextResult& result)
{
    struct Place
    {
        FilterKind kind;
        int index;
    };

    // Text shelves 1 to 4, in order.
    constexpr Place places[CalibrationTextResult::numShelves] = {
        {FilterKind::highShelf, 0}, {FilterKind::highShelf, 1}, {FilterKind::lowShelf, 0}, {FilterKind::lowShelf, 1}};

    // The same i indexes places, so the order of that table decides where each text shelf lands.
    for (size_t i = 0; i < result.shelves.size(); ++i)
        filters.storeImported (places[i].kind, places[i].index, result.shelves[i].frequencyHz,
                               result.shelves[i].gainDb);
}

void ResultMapping::storeRoomFitShelves (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list)
{
    // Clearing has to come before the loop: a shelf type the list lacks then stays at gain 0, and
    // the gains stored below survive.
    filters.clearGainsFrom (FilterKind::lowShelf, 0);
    filters.clearGainsFrom (FilterKind::highShelf, 0);

    constexpr int secondShelf = 1;
    bool highTaken = false, lowTaken = false;

    for (const auto& filter : list)
    {
        const bool isHigh = filter.type == RoomFitResult::highShelfType;
        const bool isLow = filter.type == RoomFitResult::lowShelfType;
        // A filter of neither type gets lowTaken here, but the type test below skips it before the
        // flag is changed.
        auto& taken = isHigh ? highTaken : lowTaken;

        if ((!isHigh && !isLow) || taken)
            continue;

        filters.storeImported (isHigh ? FilterKind::highShelf : FilterKind::lowShelf, secondShelf, filter.frequencyHz,
                               filter.gainDb);
        taken = true;
    }
}

int ResultMapping::storeNotchesBoostFirst (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list)
{
    const int available = filters.count (FilterKind::notch);
    int taken = 0;

    for (const auto& filter : list)
    {
        // Other filter types use up no place, so the stored notches have no gaps between them.
        if (filter.type != RoomFitResult::notchType || taken >= available)
            continue;

        // Gains of -3, 2 and 4 end up as 4, -3, 2: the 2 moves -3 to place 1, then the 4 moves 2
        // to place 2.
        if (filter.gainDb > 0.0f && taken > 0)
        {
            // The boosting notch goes first; the one it displaces takes its place.
            const auto first = filters.getFilter (FilterKind::notch, 0);
            filters.storeImported (FilterKind::notch, taken, first->frequency, first->gain, first->q);
            storeNotch (filters, 0, filter);
        }
        else
        {
            storeNotch (filters, taken, filter);
        }

        ++taken;
    }

    return taken;
}

int ResultMapping::storeNotchesByPosition (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list,
                                           const juce::String& modelName)
{
    const int places = filters.count (FilterKind::notch);
    // Entries of other types count too: 12 entries on 10 places cover 10, however many are
    // notches.
    const int covered = std::min (static_cast<int> (list.size()), places);
    int leftOut = 0;

    for (int i = 0; i < static_cast<int> (list.size()); ++i)
    {
        const auto& filter = list[static_cast<size_t> (i)];

        if (filter.type != RoomFitResult::notchType)
            continue;

        if (i < places)
            storeNotch (filters, i, filter);
        else
            ++leftOut;
    }

    if (modelName.isNotEmpty())
        logLeftOut (modelName, leftOut);

    return covered;
}

int ResultMapping::storeTextNotchesPlaced (FilterSet& filters, const CalibrationTextResult& result,
                                           const NotchPlacement& placement, const juce::String& modelName)
{
    int leftOut = 0;

    for (int n = 0; n < CalibrationTextResult::numNotches; ++n)
    {
        const auto& notch = result.notches[static_cast<size_t> (n)];

        // A notch without any key is skipped before placement is asked, so it never counts as left
        // out.
        if (!notch.frequencyHz.has_value() && !notch.gainDb.has_value() && !notch.q.has_value())
            continue;

        // A false return, as for a placement without a notch, is what counts the notch as left
        // out.
        if (!filters.storeImported (FilterKind::notch, placement (n), notch.frequencyHz, notch.gainDb, notch.q))
            ++leftOut;
    }

    logLeftOut (modelName, leftOut);
    return leftOut;
}
