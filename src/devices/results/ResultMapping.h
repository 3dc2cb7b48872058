#pragma once

#include "devices/FilterSet.h"
#include "devices/results/OptimiserResult.h"

#include <functional>
#include <vector>

/** The small pieces from which the model classes build their mappings of a calibration result
    (CalibrationTextResult, RoomFitResult) onto their stored values. An import only stores; the
    values are stored as the result gives them and limited by the setters when they are sent.
*/
namespace ResultMapping
{
/** "CalibrationStatusFlag" after an optimiser result text, and after a RoomFit result. */
constexpr int calibratedFromText = 1;
constexpr int calibratedFromRoomFit = 3;

/** A result's delay in seconds as the model's delay in milliseconds. */
double delayMs (float seconds);

/** A RoomFit result's delay ("delayrel" in seconds, as ms) and level (the negated "levelcorrdb",
    plus levelAdjustDb) into the model's fields. */
void storeRoomFitDelayAndLevel (const RoomFitResult& result, double& delay, double& level, double levelAdjustDb = 0.0);

/** A result text's delay ("[Time_of_Flight_s]", as ms) and level ("[Level_dB]") into the model's
    fields; a key that is missing keeps the field's value. */
void storeTextDelayAndLevel (const CalibrationTextResult& result, double& delay, double& level);

/** The text's notches 1 to count into the set's notches 0 to count - 1 (only the values the
    text holds; count is limited to the notches of the text and of the set). */
void storeTextNotches (FilterSet& filters, const CalibrationTextResult& result, int count);

/** Which notch of the model a notch of the result text (0 for "[Notch_1_..]") goes to, or -1 for none. */
using NotchPlacement = std::function<int (int resultNotch)>;

/** The text's notch keys, each notch to the model notch that placement names (a field whose key
    is missing leaves the model's value). Result notches with at least one key but no place are
    left out with a log line naming the model; their count is returned. */
int storeTextNotchesPlaced (FilterSet& filters, const CalibrationTextResult& result, const NotchPlacement& placement,
                            const juce::String& modelName);

/** The text's four shelves of the monitors: shelves 1 and 2 are high shelves 1 and 2, shelves 3
    and 4 low shelves 1 and 2. */
void storeTextShelves (FilterSet& filters, const CalibrationTextResult& result);

/** The monitors' RoomFit shelves: every shelf off (gain 0, frequency kept); then the first "HPS"
    filter gives frequency and gain of high shelf 2 and the first "LPS" filter those of low
    shelf 2; later ones are ignored. */
void storeRoomFitShelves (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list);

/** The "NOTCH" filters of the list, in order, into notches 0, 1, ... while there are notches
    left, except that a boosting notch (gain above 0) found after the first place swaps with the
    notch then in the first place, so that the last boosting notch of the list ends up first.
    Returns the number of notches set. */
int storeNotchesBoostFirst (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list);

/** Filter i of the list sets notch i when it is a "NOTCH" (a filter of another type leaves
    notch i as it was); filters beyond the set's notches are ignored. Returns the number of
    notch places the list covered (its length, at most the set's notches). With a model name,
    "NOTCH" entries beyond the set's notches are logged as left out. */
int storeNotchesByPosition (FilterSet& filters, const std::vector<RoomFitResult::Filter>& list,
                            const juce::String& modelName = {});
} // namespace ResultMapping
