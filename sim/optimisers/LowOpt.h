#pragma once

#include "sim/optimisers/OptimiserRun.h"

namespace sim::optimisers
{
/** The stand-in of the woofer-system optimiser "lowopt.exe": no arguments; works in its own
    folder.

    Reads the job "lowopt_config.txt" (its first "Measurement" object: "Positions", "Cal_mode",
    "BassExtensionXOMIN", "BassExtensionXOMAX" and the "Pairs", the closing entry with "WE_UID" 0
    left out and a repeated woofer extension taken once) and the recordings of every pair: the
    woofer extension's "<we>_0F<p>.wav" and "<we>_0B<p>.wav" in mode 0, "<we>_<m>W<p>.wav" in
    mode m, the main monitor's "<main>_0X<p>.wav". Then for each pair:
      - rewrites "lowopt_progress.txt" ({"CurrentStep", "TotalSteps", "StepString",
        "StepPercent"});
      - writes "<we>_we.tt" (fields: corrected, filter sum, measured) and the RoomFit2 results
        "<we>_WS.txt" (crossover, ratings, "bs_trim" and "md_trim" notches) and "<main>_Main.txt"
        (crossover, ratings, "room_trim" notches). The crossover is the axis frequency within
        the job's range where the woofer and the main monitor differ least.
    Failures as roomopt's: "error.txt", exit 1. */
int runLowOpt (const OptimiserRun& run);
} // namespace sim::optimisers
