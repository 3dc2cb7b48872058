#include "app/SetupAtExit.h"

#include "controller/MainController.h"

bool SetupAtExit::write (MainController& controller)
{
    controller.stop();
    controller.nameAskedGroup();
    const auto path = controller.getSetupPath();

    if (controller.WriteSetup (path, false))
        return true;

    // No one is left to tell: the log keeps what the next start will not find.
    juce::Logger::writeToLog ("Setup at exit: not written to " + path);
    return false;
}
