#pragma once

#include "sim/optimisers/OptimiserRun.h"

namespace sim::optimisers
{
/** The stand-in of the local room optimiser "roomopt.exe": arguments loudspeaker count and
    position count; works in its own folder (the calibration folder it was deployed to).

    Reads the job "roomopt.txt" (two lines per accepted measurement: recording, optimiser model,
    "0001", "0001", microphone, response file, sweep level, label, empty; tab-separated) and every
    loudspeaker's recordings ("<serial>.wav", "<serial>_<p>.wav" for positions 1 to count - 1),
    checks them all, then for each loudspeaker in the job's order:
      - rewrites "roomfit.txt" with its response (the progress file the calibration page reads);
      - writes "<serial>.txt": "[Model]", "[Time_of_Flight_s]", "[Level_dB]" (the recording's
        RMS level less the sweep level), notches 1 to 6 (4 for a subwoofer; unused ones flat)
        and, for a monitor, shelves 1 to 4;
      - writes "<serial>.tt": measured response, filter sum and corrected response.
    A missing, short, silent or malformed recording, a missing job or bad arguments give
    "error.txt" and exit 1 before any result is written. */
int runRoomOpt (const OptimiserRun& run, const juce::StringArray& arguments);
} // namespace sim::optimisers
