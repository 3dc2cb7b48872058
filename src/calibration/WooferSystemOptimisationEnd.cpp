/*
 * Turns the result of an ended optimisation into messages and questions for the user, and applies
 * the results only if the answers allow it. finish() gives decide() a callback, and decide() hands
 * it one outcome, directly or from a dialog's answer. An applied outcome then starts the target's
 * work, and the caller hears of it when that work is done. These functions may return before the
 * user has answered, so the target and the prompts, both held by reference, must live until then.
 */
#include "calibration/WooferSystemOptimisationEnd.h"

#include "setup/SetupSaveDialog.h"

namespace
{
using Outcome = WooferSystemOptimisationEnd::Outcome;
using Kind = Outcome::Kind;
using Done = WooferSystemOptimisationEnd::Done;

void saveFirst (WooferSystemOptimisationTarget& target, PromptService& prompts, Done decided)
{
    SetupSaveDialog::choose (prompts, target.getSetupFilesFolder().getFullPathName(),
                             [&target, &prompts, decided] (SetupSaveDialog::Choice choice)
                             {
                                 if (choice.outcome != SetupSaveDialog::Choice::chosen)
                                 {
                                     // The user chose to end it here, so no box is shown and the
                                     // message stays empty.
                                     decided ({Kind::notApplied, {}});
                                     return;
                                 }

                                 const auto& file = choice.file;

                                 // The setup is written before anything is applied, so a failed
                                 // save leaves the devices as they were.
                                 if (!target.writeSetup (file.getFullPathName()))
                                 {
                                     const auto message =
                                         TRANS ("The setup could not be saved:") + " " + file.getFullPathName();
                                     prompts.inform (PromptService::Icon::warning, TRANS ("Error"), message);
                                     decided ({Kind::notApplied, message});
                                     return;
                                 }

                                 // At this point applied is only the decision; the results reach
                                 // the devices in finish(), which acts on it.
                                 decided ({Kind::applied, {}});
                             });
}

/** What the end comes to, with its boxes and the save dialog, before anything is applied:
    handed to `decided` once the user has answered. */
void decide (WooferSystemOptimisation::Result result, const juce::String& failureReason, bool userPressedCancel,
             WooferSystemOptimisationTarget& target, PromptService& prompts, Done decided)
{
    using Result = WooferSystemOptimisation::Result;

    // The user's cancel outranks the result: if it was pressed just as the run succeeded, the
    // results are still not applied.
    if (userPressedCancel || result == Result::cancelled)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Progress Window"), TRANS ("You pressed cancel!"));
        decided ({Kind::cancelled, {}});
        return;
    }

    if (result != Result::succeeded)
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud calibration failed"), failureReason);
        decided ({Kind::failed, failureReason});
        return;
    }

    if (target.getSetupPath().isEmpty())
    {
        saveFirst (target, prompts, std::move (decided));
        return;
    }

    prompts.ask (TRANS ("Calibration Completed"), TRANS ("Save acoustic settings to the Group preset?"), TRANS ("Save"),
                 TRANS ("Cancel"),
                 [decided] (bool save) {
                     decided (save ? Outcome{Kind::applied, {}} : Outcome{Kind::notApplied, {}});
                 });
}
} // namespace

void WooferSystemOptimisationEnd::finish (WooferSystemOptimisation::Result result, const juce::String& failureReason,
                                          bool userPressedCancel, WooferSystemOptimisationTarget& target,
                                          PromptService& prompts, Done done)
{
    decide (result, failureReason, userPressedCancel, target, prompts,
            [&target, done = std::move (done)] (const Outcome& outcome)
            {
                if (!outcome.isApplied())
                {
                    // The callback is optional, and calling an empty std::function would throw.
                    if (done != nullptr)
                        done (outcome);

                    return;
                }

                // The outcome is captured by copy because the reference belongs to the caller of
                // this lambda and may be gone when the apply ends seconds later.
                target.applyResults (
                    [outcome, done]
                    {
                        if (done != nullptr)
                            done (outcome);
                    });
            });
}
