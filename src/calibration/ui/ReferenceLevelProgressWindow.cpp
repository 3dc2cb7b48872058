/*
 * Runs a reference level measurement in the progress window: the window owns the job, whose share
 * keeps the target alive, and the completion callback holds a second share for reporting the
 * outcome.
 */
#include "calibration/ui/ReferenceLevelProgressWindow.h"

#include "calibration/ui/CalibrationProgressWindow.h"
#include "platform/PromptService.h"

namespace
{
/** The run with the target it talks to, kept alive by the window. */
class ReferenceLevelJob final : public CalibrationJob
{
public:
    explicit ReferenceLevelJob (std::shared_ptr<ReferenceLevelTarget> t) : target (std::move (t)) {}

    void run (CalibrationJobProgress& progress) override { levelRun.run (progress); }

private:
    std::shared_ptr<ReferenceLevelTarget> target;
    // Binds to the object behind target, so target must stay declared first: members are
    // initialised in that order.
    ReferenceLevelRun levelRun{*target};
};
} // namespace

void ReferenceLevelProgressWindow::launch (std::shared_ptr<ReferenceLevelTarget> target, PromptService& prompts,
                                           std::function<void()> succeeded)
{
    // Copied, not moved, because the completion below captures target too.
    auto job = std::make_unique<ReferenceLevelJob> (target);
    auto* window = new CalibrationProgressWindow (
        TRANS ("Measuring"), CalibrationProgressWindow::measuringStopTimeoutMs, std::move (job),
        [target, &prompts, succeeded = std::move (succeeded)] (CalibrationJob&, bool cancelled)
        { complete (*target, prompts, cancelled, succeeded); });
    window->launchThread();
}

void ReferenceLevelProgressWindow::complete (ReferenceLevelTarget& target, PromptService& prompts, bool cancelled,
                                             const std::function<void()>& succeeded)
{
    const auto completion = ReferenceLevelRun::complete (target, cancelled);
    prompts.inform (completion.warning ? PromptService::Icon::warning : PromptService::Icon::info, completion.title,
                    completion.text);

    // The callback may be empty; calling an empty std::function would throw.
    if (completion.succeeded && succeeded != nullptr)
        succeeded();
}
