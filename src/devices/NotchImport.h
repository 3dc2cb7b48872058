#pragma once

#include "devices/FilterSet.h"
#include "devices/OptimiserResult.h"

#include <functional>

/** Placing the notches of a calibration result into a model's filters, for the classes that
    take them by position: nothing is limited or sent (the setters do that when the values go
    out), and what does not fit the model is left out with a log line naming the model.
*/
namespace NotchImport
{
/** Which notch of the model a notch of the result goes to, or -1 for none. */
using Placement = std::function<int (int resultNotch)>;

/** The notch keys of the optimiser result text: the fields each notch's keys carry go to the
    notch that placement names (a field whose key is missing leaves the model's value). Returns
    how many result notches with at least one key had no place; they are logged. */
int fromText (FilterSet& filters, const CalibrationTextResult& result, const Placement& placement,
              const juce::String& modelName);

/** The filter list of a RoomFit result by position: entry k sets notch k when it is a "NOTCH"
    (frequency "fc", gain "g", Q "q"); an entry of another type leaves notch k as it is. Notches
    beyond the model's last are left out and logged; their count is returned. */
int fromRoomFitByPosition (FilterSet& filters, const RoomFitResult& result, const juce::String& modelName);
} // namespace NotchImport
