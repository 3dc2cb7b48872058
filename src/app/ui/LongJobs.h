#pragma once

#include "app/QuitCoordinator.h"

/** Every long job of the program as a quit and the shutdown see it: the jobs of every runner, as
    the program's job registry holds them: the pages' cloud requests and version checks, the work
    of the job windows (calibration runs, firmware updates, cloud setup transfers, support
    requests), the cloud timers, and the controller's cloud requests and device sequences. Message
    thread only. */
namespace LongJobs
{
/** What the quit coordinator watches and stops. */
QuitCoordinator::Jobs watch();

/** The shutdown's first step: every job still alive is stopped and joined (its window deleted
    without its completion), before anything it uses goes. A firmware update among them is not
    stopped halfway: its end is waited for. */
void stopAndJoinAll();
} // namespace LongJobs
