#pragma once

class MainController;

/** The setup's last write as the program goes, at the shutdown and when the display went. */
namespace SetupAtExit
{
/** Stops the controller thread (a repeated stop returns at once), names the group asked for last
    (its activation dropped by the stop) and writes the setup to its file; false when the write
    failed (logged: "Setup at exit: not written to <path>"). From then on the calling thread is the
    setup's only user. */
bool write (MainController& controller);
} // namespace SetupAtExit
