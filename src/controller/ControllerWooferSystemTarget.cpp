/*
 * Passes the optimisation's requests on to the controller and keeps no state but the reference to
 * it. The cloud, path and write calls go out directly from the caller's thread and return the
 * controller's answer. Applying the results is instead handed over to the controller thread.
 */
#include "controller/ControllerWooferSystemTarget.h"

#include "controller/CloudCalibrationContexts.h"
#include "controller/MainController.h"

ControllerWooferSystemTarget::ControllerWooferSystemTarget (MainController& c) : controller (c) {}

bool ControllerWooferSystemTarget::checkCloudServer (JobStop cancel)
{
    return controller.checkCloudServer (cancel);
}

CloudCalibrationContext ControllerWooferSystemTarget::makeCloudContext()
{
    return makeCloudCalibrationContext (controller, false); // no room report with the woofer system
}

juce::String ControllerWooferSystemTarget::getSetupPath()
{
    return controller.getSetupPath();
}

juce::File ControllerWooferSystemTarget::getSetupFilesFolder()
{
    return juce::File (controller.getSetupFilesFolder());
}

bool ControllerWooferSystemTarget::writeSetup (const juce::String& path)
{
    return controller.WriteSetup (path, false);
}

void ControllerWooferSystemTarget::applyResults (std::function<void()> done)
{
    // The controller outlives the window that made this target; the target may go first.
    controller.runOnControllerThread (
        [&c = controller]
        {
            // Import and copy travel as one piece of work, in this order.
            c.readBassWeldResults();
            c.CopyRoomFitFiles();
        },
        std::move (done));
}
