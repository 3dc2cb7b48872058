#pragma once

#include "controller/ControllerContext.h"
#include "controller/MainController.h"

/** The controller's open setup and shared context, for what stands beside the pages
    and the services: tests, benchmarks, fuzz targets and the simulator's layout helper. Pages never
    include it: they read the controller's snapshot and post commands; services get the context
    they need when they are made. */
class ControllerInternals
{
public:
    static ControllerContext& context (MainController& controller) { return *controller.context; }
    static SystemSetup* setup (MainController& controller) { return controller.context->getSetup(); }
};
