/*
 * Runs a measurement job under a progress window and decides what follows it. `launch` wraps the
 * run in a job, and the window hands that job back to a completion which calls `finish` with the
 * result. `finish` then shows a box or passes the result on to the page's optimisation.
 */
#include "calibration/ui/RoDorMeasurementProgressWindow.h"

#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/RoDorComponent.h"
#include "controller/ControllerMeasurementTarget.h"
#include "platform/PromptService.h"

namespace
{
/** The run with the controller's target it measures through. */
class RoDorMeasurementJob final : public CalibrationJob
{
public:
    RoDorMeasurementJob (MainController& controller, int positionIndex)
        : target (controller), measurement (target, positionIndex)
    {
    }

    void run (CalibrationJobProgress& progress) override { measurement.run (progress); }

    WooferSystemMeasurementRun::Result getResult() const { return measurement.getResult(); }

private:
    // Must stay declared before `measurement`, which is built on a reference to it: members are
    // constructed in this order and destroyed in reverse.
    ControllerMeasurementTarget target;
    WooferSystemMeasurementRun measurement;
};
} // namespace

void RoDorMeasurementProgressWindow::launch (RoDorComponent& page, MainController& controller, PromptService& prompts,
                                             int positionIndex, bool useLocalOptimiser)
{
    juce::ignoreUnused (useLocalOptimiser); // the optimisation window takes the choice from the group's flag
    juce::Component::SafePointer<RoDorComponent> safePage (&page);
    auto* promptService = &prompts;

    auto* window =
        new CalibrationProgressWindow (TRANS ("Measuring"), CalibrationProgressWindow::measuringStopTimeoutMs,
                                       std::make_unique<RoDorMeasurementJob> (controller, positionIndex),
                                       [safePage, promptService] (CalibrationJob& job, bool cancelled)
                                       {
                                           // The cast holds because this window was given a
                                           // `RoDorMeasurementJob` a few lines up and passes the
                                           // same job back.
                                           const auto& run = static_cast<RoDorMeasurementJob&> (job);
                                           finish (safePage.getComponent(), *promptService, run.getResult(), cancelled);
                                       });

    window->launchThread();
}

void RoDorMeasurementProgressWindow::finish (RoDorComponent* page, PromptService& prompts,
                                             const WooferSystemMeasurementRun::Result& result, bool cancelled)
{
    const auto outcome = WooferSystemMeasurementRun::outcomeOf (result, cancelled);

    // Every kind except `optimise` ends here with a box. This comes before the page check, so a
    // cancel or failure is reported even when the page has gone.
    if (outcome.kind != WooferSystemMeasurementRun::Outcome::optimise)
    {
        // Having measured nothing is shown as information; the other kinds that stop here get a
        // warning.
        const auto icon = outcome.kind == WooferSystemMeasurementRun::Outcome::nothingMeasured
                              ? PromptService::Icon::info
                              : PromptService::Icon::warning;
        prompts.inform (icon, outcome.title, outcome.text);
        return;
    }

    if (page == nullptr)
    {
        juce::Logger::writeToLog ("The woofer-system page went during the measurement: no optimisation");
        return;
    }

    page->startOptimization (result);
}
