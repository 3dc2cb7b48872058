#include "app/SetupAtExit.h"

#include "controller/MainController.h"

bool SetupAtExit::write (MainController& controller)
{
    controller.stop();
    controller.nameAskedGroup();
    return controller.WriteSetup (controller.getSetupPath(), false);
}
