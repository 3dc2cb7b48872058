/*
 * Turns a request into the settings of an optimisation job, runs that job under a progress window
 * and passes its result to `WooferSystemOptimisationEnd`. The first overload only builds a
 * controller target and forwards to the second, which does the work. The target is shared by the
 * job, the window's completion and the final callback, so it lives as long as the last of them.
 */
#include "calibration/ui/RoDorOptimizationProgressWindow.h"

#include "calibration/ui/CalibrationProgressWindow.h"
#include "controller/ControllerWooferSystemTarget.h"
#include "controller/MainController.h"

bool RoDorOptimizationProgressWindow::launch (const Request& request, Completion completion)
{
    // Checked here because the next statement dereferences the controller; the second overload
    // sees only the target.
    if (request.controller == nullptr)
        return false;

    return launch (request, std::make_shared<ControllerWooferSystemTarget> (*request.controller),
                   std::move (completion));
}

bool RoDorOptimizationProgressWindow::launch (const Request& request,
                                              std::shared_ptr<WooferSystemOptimisationTarget> target,
                                              Completion completion, Sleeper* cloudSleeper)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (request.prompts == nullptr || target == nullptr)
        return false;

    WooferSystemOptimisation::Settings settings;
    settings.route =
        request.useLocalOptimiser ? WooferSystemOptimisation::Route::local : WooferSystemOptimisation::Route::cloud;
    settings.measurementCount = request.measurementCount;
    settings.modeIndex = request.modeIndex;
    settings.calibrationFolder = request.calibrationFolder;
    settings.pairs = request.pairs;

    // `target` is copied, not moved, because the completion below needs it as well.
    auto job = std::make_unique<WooferSystemOptimisation> (std::move (settings), target, cloudSleeper);
    auto* prompts = request.prompts;

    // The window and its job go once the completion returns; the question's answer comes later,
    // and the target stays until it has.
    auto* window = new CalibrationProgressWindow (
        TRANS ("Optimizing"), CalibrationProgressWindow::optimizingStopTimeoutMs, std::move (job),
        [prompts, target, done = std::move (completion)] (CalibrationJob& finished, bool cancelled)
        {
            // Safe to bind by reference only within this call: the job goes with the window, so
            // the callback below captures `target` and `done` by value instead.
            const auto& ended = static_cast<WooferSystemOptimisation&> (finished);
            WooferSystemOptimisationEnd::finish (ended.getResult(), ended.getFailureReason(), cancelled, *target,
                                                 *prompts,
                                                 [target, done] (const WooferSystemOptimisationEnd::Outcome& outcome)
                                                 {
                                                     // An empty completion is allowed; the optimisation
                                                     // then ends without telling the caller.
                                                     if (done != nullptr)
                                                         done (outcome);
                                                 });
        });

    window->launchThread();
    return true;
}
