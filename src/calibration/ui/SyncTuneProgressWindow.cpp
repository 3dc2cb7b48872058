#include "calibration/ui/SyncTuneProgressWindow.h"

#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/SyncTuneComponent.h"
#include "controller/ControllerPhaseAlignmentTarget.h"
#include "platform/PromptService.h"

SyncTuneProgressWindow::Job::Job (std::unique_ptr<PhaseAlignmentTarget> t) : target (std::move (t)), runner (*target) {}

void SyncTuneProgressWindow::Job::run (CalibrationJobProgress& progress)
{
    runner.run (progress);
}

void SyncTuneProgressWindow::complete (const SyncTuneRun::Result& result, bool cancelled, PromptService& prompts,
                                       SyncTuneComponent* page)
{
    const auto outcome = SyncTuneRun::outcomeOf (result, cancelled);
    prompts.inform (outcome.success ? PromptService::Icon::info : PromptService::Icon::warning, outcome.title,
                    outcome.text);

    if (page == nullptr)
        return;

    // The button's new text first: the page logs its controls once the results are in.
    if (outcome.success)
        page->showConfirmButton();

    page->waitForResults (false);
}

void SyncTuneProgressWindow::launch (MainController& controller, PromptService& prompts, SyncTuneComponent* page)
{
    auto job = std::make_unique<Job> (std::make_unique<ControllerPhaseAlignmentTarget> (controller));
    juce::Component::SafePointer<SyncTuneComponent> safePage (page);

    auto* window = new CalibrationProgressWindow (
        TRANS ("Measuring"), CalibrationProgressWindow::measuringStopTimeoutMs, std::move (job),
        [&prompts, safePage] (CalibrationJob& done, bool cancelled)
        {
            const auto& run = static_cast<Job&> (done).getRun();
            complete (run.getResult(), cancelled, prompts, safePage.getComponent());
        });
    window->launchThread();
}
