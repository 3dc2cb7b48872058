/*
 * Ends an optimisation run in two stages: `decide` turns the outcome and the user's answers into
 * one result, and `complete` acts on it. An `applied` status coming from `decide` is only a
 * go-ahead; `complete` then queues `applyResults` and hands that same result on once the work is
 * done. Any other status goes straight to `done`. The stages are chained by callbacks that hold
 * the controller and the prompts by reference, so both must outlive an open question or dialog and
 * the queued work.
 */
#include "controller/RoomOptimisationCompletion.h"

#include "controller/MainController.h"
#include "setup/SetupSaveDialog.h"

namespace
{
using Status = RoomOptimisationResult::Status;

// The result carries the same title and text as the box, so the caller can repeat what the user
// saw. Any status but `applied` gets the warning icon, a cancel included.
RoomOptimisationResult shown (PromptService& prompts, Status status, const juce::String& title,
                              const juce::String& message)
{
    prompts.inform (status == Status::applied ? PromptService::Icon::info : PromptService::Icon::warning, title,
                    message);
    return {status, title, message};
}

void applyResults (MainController& controller, RoomOptimiser optimiser)
{
    // The second cloud version leaves its results in a file of fixed name in the calibration
    // folder; the local optimiser and the first cloud version share the other path.
    if (optimiser == RoomOptimiser::cloudVersion2)
        controller.applyCalibrationResults (
            juce::File (controller.getCalibrationFolder()).getChildFile (RoomOptimisationFiles::cloudResultFileName));
    else
        controller.applyRoomFitResults();

    // Copied in the same job, after applying, so `done` is not told of success before both have
    // run.
    controller.CopyRoomFitFiles();
}

/** The save dialog of a setup without a file: `chosen` gets the file, or nothing when the user
    gave up. The second cloud version asks again after an invalid name. */
void chooseSetupFile (MainController& controller, PromptService& prompts, bool askAgain,
                      std::function<void (std::optional<juce::File>)> chosen)
{
    SetupSaveDialog::choose (prompts, controller.getSetupFilesFolder(),
                             [&controller, &prompts, askAgain, chosen] (SetupSaveDialog::Choice choice)
                             {
                                 // Three endings: a chosen file is passed on, a cancel gives
                                 // nothing, and anything else opens a new dialog with the same
                                 // `chosen` if `askAgain` is set. Without `askAgain` an invalid
                                 // name therefore ends like a cancel.
                                 if (choice.outcome == SetupSaveDialog::Choice::chosen)
                                     chosen (choice.file);
                                 else if (choice.outcome == SetupSaveDialog::Choice::cancelled || !askAgain)
                                     chosen (std::nullopt);
                                 else
                                     chooseSetupFile (controller, prompts, askAgain, chosen);
                             });
}

/** What the end comes to, with its boxes and the save dialog, before anything is applied: handed
    to `decided` once the user has answered. */
void decide (MainController& controller, PromptService& prompts, RoomOptimiser optimiser,
             const RoomOptimisationOutcome& outcome, RoomOptimisationCompletion::Done decided)
{
    using Kind = RoomOptimisationOutcome::Kind;

    // Cancelled and failed runs return here; whatever kind remains is treated as a completed run.
    if (outcome.kind == Kind::cancelled)
    {
        decided (shown (prompts, Status::cancelled, TRANS ("Progress"), TRANS ("Optimization Aborted!")));
        return;
    }

    if (outcome.kind == Kind::failed)
    {
        const auto failure = RoomOptimisationCompletion::failureOf (optimiser, outcome.errorText);
        decided (shown (prompts, Status::failed, failure.title, failure.message));
        return;
    }

    const auto completed = TRANS ("Calibration Completed");
    const auto question = TRANS ("Save acoustic settings to the Group preset?");

    // A setup that already has a path needs only a yes or no; the file dialog below is for one
    // that was never saved.
    if (controller.getSetupPath().isNotEmpty())
    {
        prompts.ask (completed, question, TRANS ("Save"), TRANS ("Cancel"),
                     [completed, question, decided] (bool save)
                     {
                         decided (save ? RoomOptimisationResult{Status::applied, completed, {}}
                                       : RoomOptimisationResult{Status::notApplied, completed, question});
                     });
        return;
    }

    chooseSetupFile (controller, prompts, optimiser == RoomOptimiser::cloudVersion2,
                     [&controller, &prompts, completed, decided] (std::optional<juce::File> file)
                     {
                         // The write has to succeed before `applied` is reported, so a failed save
                         // leaves the devices untouched.
                         if (!file.has_value())
                             decided ({Status::notApplied, completed, {}});
                         else if (!controller.WriteSetup (file->getFullPathName(), false))
                             decided (shown (prompts, Status::notApplied, TRANS ("Error"),
                                             TRANS ("The setup could not be saved: ") + file->getFullPathName()));
                         else
                             decided ({Status::applied, completed, {}});
                     });
}
} // namespace

RoomOptimisationResult RoomOptimisationCompletion::failureOf (RoomOptimiser optimiser, const juce::String& errorText)
{
    // Both cloud versions take this branch on an empty error text. The local optimiser with an
    // empty text falls through and gets "Local calibration failed" with an empty message.
    if (errorText.isEmpty() && optimiser != RoomOptimiser::local)
        return {Status::failed, TRANS ("Calibration data missing"),
                TRANS ("Calibration data was not received from the server.")};

    const auto title = optimiser == RoomOptimiser::local           ? TRANS ("Local calibration failed")
                       : optimiser == RoomOptimiser::cloudVersion1 ? TRANS ("Cloud calibration failed")
                                                                   : TRANS ("RoomFit2 cloud calibration failed");
    return {Status::failed, title, errorText};
}

void RoomOptimisationCompletion::complete (MainController& controller, PromptService& prompts, RoomOptimiser optimiser,
                                           const RoomOptimisationOutcome& outcome, Done done)
{
    decide (controller, prompts, optimiser, outcome,
            [&controller, optimiser, done = std::move (done)] (const RoomOptimisationResult& result)
            {
                if (result.status != Status::applied)
                {
                    // `done` is empty by default, and calling an empty std::function throws.
                    if (done != nullptr)
                        done (result);

                    return;
                }

                // `result` is a reference valid only during this call, so the completion callback
                // keeps its own copy, and one of `done`.
                controller.runOnControllerThread ([&controller, optimiser] { applyResults (controller, optimiser); },
                                                  [result, done]
                                                  {
                                                      juce::Logger::writeToLog ("Calibration results applied");

                                                      if (done != nullptr)
                                                          done (result);
                                                  });
            });
}
