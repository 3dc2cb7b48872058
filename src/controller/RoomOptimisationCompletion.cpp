#include "controller/RoomOptimisationCompletion.h"

#include "controller/MainController.h"
#include "setup/SetupSaveDialog.h"

namespace
{
using Status = RoomOptimisationResult::Status;

RoomOptimisationResult shown (PromptService& prompts, Status status, const juce::String& title,
                              const juce::String& message)
{
    prompts.inform (status == Status::applied ? PromptService::Icon::info : PromptService::Icon::warning, title,
                    message);
    return {status, title, message};
}

void applyResults (MainController& controller, RoomOptimiser optimiser)
{
    if (optimiser == RoomOptimiser::cloudVersion2)
        controller.applyCalibrationResults (
            juce::File (controller.getCalibrationFolder()).getChildFile (RoomOptimisationFiles::cloudResultFileName));
    else
        controller.applyRoomFitResults();

    controller.CopyRoomFitFiles();
}

/** The save dialog of a setup without a file; nothing when the user gave up. The second cloud
    version asks again after an invalid name. */
std::optional<juce::File> chooseSetupFile (MainController& controller, PromptService& prompts, bool askAgain)
{
    for (;;)
    {
        const auto choice = SetupSaveDialog::choose (prompts, controller.getSetupFilesFolder());

        if (choice.outcome == SetupSaveDialog::Choice::chosen)
            return choice.file;

        if (choice.outcome == SetupSaveDialog::Choice::cancelled || !askAgain)
            return std::nullopt;
    }
}
} // namespace

RoomOptimisationResult RoomOptimisationCompletion::failureOf (RoomOptimiser optimiser, const juce::String& errorText)
{
    if (errorText.isEmpty() && optimiser != RoomOptimiser::local)
        return {Status::failed, TRANS ("Calibration data missing"),
                TRANS ("Calibration data was not received from the server.")};

    const auto title = optimiser == RoomOptimiser::local           ? TRANS ("Local calibration failed")
                       : optimiser == RoomOptimiser::cloudVersion1 ? TRANS ("Cloud calibration failed")
                                                                   : TRANS ("RoomFit2 cloud calibration failed");
    return {Status::failed, title, errorText};
}

RoomOptimisationResult RoomOptimisationCompletion::complete (MainController& controller, PromptService& prompts,
                                                             RoomOptimiser optimiser,
                                                             const RoomOptimisationOutcome& outcome, Done done)
{
    const auto result = decide (controller, prompts, optimiser, outcome);

    if (result.status != Status::applied)
    {
        if (done != nullptr)
            done (result);

        return result;
    }

    controller.runOnControllerThread ([&controller, optimiser] { applyResults (controller, optimiser); },
                                      [result, done = std::move (done)]
                                      {
                                          juce::Logger::writeToLog ("Calibration results applied");

                                          if (done != nullptr)
                                              done (result);
                                      });
    return result;
}

RoomOptimisationResult RoomOptimisationCompletion::decide (MainController& controller, PromptService& prompts,
                                                           RoomOptimiser optimiser,
                                                           const RoomOptimisationOutcome& outcome)
{
    using Kind = RoomOptimisationOutcome::Kind;

    if (outcome.kind == Kind::cancelled)
        return shown (prompts, Status::cancelled, TRANS ("Progress"), TRANS ("Optimization Aborted!"));

    if (outcome.kind == Kind::failed)
    {
        const auto failure = failureOf (optimiser, outcome.errorText);
        return shown (prompts, Status::failed, failure.title, failure.message);
    }

    const auto completed = TRANS ("Calibration Completed");
    const auto question = TRANS ("Save acoustic settings to the Group preset?");

    if (controller.getSetupPath().isEmpty())
    {
        const auto file = chooseSetupFile (controller, prompts, optimiser == RoomOptimiser::cloudVersion2);

        if (!file.has_value())
            return {Status::notApplied, completed, {}};

        if (!controller.WriteSetup (file->getFullPathName(), false))
            return shown (prompts, Status::notApplied, TRANS ("Error"),
                          TRANS ("The setup could not be saved: ") + file->getFullPathName());
    }
    else if (!prompts.ask (completed, question, TRANS ("Save"), TRANS ("Cancel")))
    {
        return {Status::notApplied, completed, question};
    }

    return {Status::applied, completed, {}};
}
