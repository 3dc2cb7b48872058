/*
 * Writes the setup through the controller and reports a failed write to the user in one shared
 * helper. The open setup's path decides the route: write there at once, or hand over to the save
 * dialog.
 */
#include "calibration/ui/CalibrationSave.h"

#include "controller/MainController.h"
#include "platform/PromptService.h"
#include "setup/SetupSaveDialog.h"

namespace
{
bool write (MainController& controller, PromptService& prompts, const juce::String& path)
{
    if (controller.WriteSetup (path, false))
        return true;

    prompts.inform (PromptService::Icon::warning, TRANS ("Error"), TRANS ("The setup could not be saved: ") + path);
    return false;
}
} // namespace

bool CalibrationSave::toOpenFile (MainController& controller, PromptService& prompts)
{
    const auto path = controller.getSetupPath();
    // An empty path ends the expression with true before any write, so true does not prove that a
    // file was written.
    return path.isEmpty() || write (controller, prompts, path);
}

void CalibrationSave::toOpenOrChosenFile (MainController& controller, PromptService& prompts,
                                          std::function<void()> saved)
{
    if (const auto path = controller.getSetupPath(); path.isNotEmpty())
    {
        if (write (controller, prompts, path))
            saved();

        return;
    }

    // The write happens in the callback, which holds controller and prompts by reference: both
    // must still exist when the dialog answers.
    SetupSaveDialog::choose (prompts, controller.getSetupFilesFolder(),
                             [&controller, &prompts, saved = std::move (saved)] (SetupSaveDialog::Choice choice)
                             {
                                 if (choice.outcome == SetupSaveDialog::Choice::chosen &&
                                     write (controller, prompts, choice.file.getFullPathName()))
                                     saved();
                             });
}
