#include "controller/ControllerOwner.h"

thread_local int ControllerOwner::turns = 0;
