#include "calibration/WooferSystemOptimisationEnd.h"

#include "setup/SetupSaveDialog.h"

namespace
{
using Outcome = WooferSystemOptimisationEnd::Outcome;
using Kind = Outcome::Kind;

Outcome saveFirst (WooferSystemOptimisationTarget& target, PromptService& prompts)
{
    const auto choice = SetupSaveDialog::choose (prompts, target.getSetupFilesFolder().getFullPathName());

    if (choice.outcome != SetupSaveDialog::Choice::chosen)
        return {Kind::notApplied, {}};

    const auto& file = choice.file;

    if (!target.writeSetup (file.getFullPathName()))
    {
        const auto message = TRANS ("The setup could not be saved:") + " " + file.getFullPathName();
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), message);
        return {Kind::notApplied, message};
    }

    return {Kind::applied, {}};
}

/** What the end comes to, with its boxes and the save dialog, before anything is applied. */
Outcome decide (WooferSystemOptimisation::Result result, const juce::String& failureReason, bool userPressedCancel,
                WooferSystemOptimisationTarget& target, PromptService& prompts)
{
    using Result = WooferSystemOptimisation::Result;

    if (userPressedCancel || result == Result::cancelled)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Progress Window"), TRANS ("You pressed cancel!"));
        return {Kind::cancelled, {}};
    }

    if (result != Result::succeeded)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud calibration failed"), failureReason);
        return {Kind::failed, failureReason};
    }

    if (target.getSetupPath().isEmpty())
        return saveFirst (target, prompts);

    if (!prompts.ask (TRANS ("Calibration Completed"), TRANS ("Save acoustic settings to the Group preset?"),
                      TRANS ("Save"), TRANS ("Cancel")))
        return {Kind::notApplied, {}};

    return {Kind::applied, {}};
}
} // namespace

Outcome WooferSystemOptimisationEnd::finish (const WooferSystemOptimisation& job, bool userPressedCancel,
                                             PromptService& prompts, Done done)
{
    return finish (job.getResult(), job.getFailureReason(), userPressedCancel, job.getTarget(), prompts,
                   std::move (done));
}

Outcome WooferSystemOptimisationEnd::finish (WooferSystemOptimisation::Result result, const juce::String& failureReason,
                                             bool userPressedCancel, WooferSystemOptimisationTarget& target,
                                             PromptService& prompts, Done done)
{
    const auto outcome = decide (result, failureReason, userPressedCancel, target, prompts);

    if (!outcome.isApplied())
    {
        if (done != nullptr)
            done (outcome);

        return outcome;
    }

    target.applyResults (
        [outcome, done = std::move (done)]
        {
            if (done != nullptr)
                done (outcome);
        });
    return outcome;
}
