#include "controller/ControllerOwner.h"

thread_local int ControllerOwner::turns = 0;

std::recursive_mutex& ControllerOwner::turnLock()
{
    static std::recursive_mutex lock;
    return lock;
}
