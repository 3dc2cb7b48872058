#include "controller/MainController.h"

bool MainController::isBassManagementActive()
{
    stateLock.assertNotHeldByMe ("isBassManagementActive");
    std::lock_guard<StateLock> state (stateLock);
    return setup != nullptr && setup->isBassManagementActive();
}
