#pragma once

#include "calibration/ResponseReaders.h"
#include "cloud/CloudCalibrationSequence.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the optimisation windows show while an optimiser works: the status line and the bar. */
namespace RoomOptimisationProgress
{
/** The status line of the local route and the first cloud version: "Optimizing" and the
    loudspeaker the optimiser works on ("name (k/n)") once "roomfit.txt" gives rows; before that
    "Initializing optimization algorithm...". A missing file (the flat response) gives no rows. */
juce::String roomFitStatus (const ResponseReaders::Readout& readout, const juce::String& progressText);

/** True when the readout holds rows the optimiser wrote. */
bool hasOptimiserRows (const ResponseReaders::Readout& readout);

/** The status line of each stage of a cloud room calibration (translated). */
juce::String cloudStageText (CloudCalibrationSequence::Stage stage);

/** The second cloud version's progress: the service's description and the bar's place. */
struct CloudProgress
{
    juce::String status;
    std::optional<double> progress; // nothing: the bar stays where it is
};

/** The bar's place for a "currentstate" of "1" to "5" (0.43, 0.46, 0.50, 0.53, 0.56); nothing for
    any other value. */
std::optional<double> progressOfState (const juce::var& currentState);

/** Reads "toorv.json" as the service leaves it during the run: "status" with "description" and
    "currentstate". A missing or unreadable file, or one that is no JSON object, gives
    "Initializing..." and no progress; a missing description an empty status. */
CloudProgress readCloudProgress (const juce::File& progressFile);
} // namespace RoomOptimisationProgress
