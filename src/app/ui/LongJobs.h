#pragma once

#include "app/QuitCoordinator.h"

class DeviceSequenceRunner;

/** Every long job of the program as a quit and the shutdown see it: the job windows (calibration
    runs, firmware updates), the cloud setup windows and the controller's device sequences (store,
    factory reset, the Stored-switch count, a replacement's files). Message thread only. */
namespace LongJobs
{
/** What the quit coordinator watches and stops; `sequences` (the controller's runner) must
    outlive the coordinator. */
QuitCoordinator::Jobs watch (DeviceSequenceRunner& sequences);

/** The shutdown's first step: every job still alive is stopped and joined (its window deleted
    without its completion), before anything it uses goes. A firmware update among them is not
    stopped halfway: its end is waited for. */
void stopAndJoinAll (DeviceSequenceRunner& sequences);
} // namespace LongJobs
