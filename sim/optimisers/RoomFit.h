#pragma once

#include "sim/optimisers/OptimiserRun.h"

namespace sim::optimisers
{
/** The work of the second cloud calibration version, for the cloud stand-in: one argument, the
    folder that holds "toroomfit.json" and the recordings ("<uid>.wav", "<uid>_<p>.wav" for the
    positions 1 to "nmultipoint").

    While it works it keeps "toorv.json" as a status object ({"status": {"description",
    "currentstate"}}, states "1" to "4"); at the end "toorv.json" is the result:
      "status"   {"description": "Done", "currentstate": "5"}
      "f"        the 544-point axis
      "speaker"  one object per "speakers" entry of the job, in its order: "uid", "type" (as the
                 job gives it), "model", "delayrel" (s: the farthest monitor's time of flight
                 less the loudspeaker's), "levelcorrdb" (the negated level: RMS level less
                 "levelsweep"), "raw" {"Hmsmdb", "Hsmdb"} (the measured response) and "filter"
                 {"sos": notches first ("NOTCH"), then for a monitor "HPS" and "LPS"; each
                 "type", "fc", "g", "q"}.
    Every file is written beside its target and renamed into place. Failures as roomopt's:
    "error.txt", exit 1. */
int runRoomFit (const OptimiserRun& run);
} // namespace sim::optimisers
