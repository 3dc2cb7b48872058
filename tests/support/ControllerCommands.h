#pragma once

#include "controller/MainController.h"
#include "controller/Supervision.h"

/** Runs the commands a test's message-thread calls queued for the controller thread, as the
    thread would between two supervision cycles, in tests where the thread is not started. Tests
    call it after an operation that goes to the controller thread (group activation, the bypasses,
    standby, a new layout or setup, a setup read) and before they check what it did. Completions
    of the commands run at once (the test is on the message thread). */
inline void runQueuedControllerCommands (MainController& controller)
{
    controller.getSupervision().runQueuedCommands();
}
