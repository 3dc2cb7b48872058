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
    return path.isEmpty() || write (controller, prompts, path);
}

bool CalibrationSave::toOpenOrChosenFile (MainController& controller, PromptService& prompts)
{
    if (const auto path = controller.getSetupPath(); path.isNotEmpty())
        return write (controller, prompts, path);

    const auto choice = SetupSaveDialog::choose (prompts, controller.getSetupFilesFolder());
    return choice.outcome == SetupSaveDialog::Choice::chosen &&
           write (controller, prompts, choice.file.getFullPathName());
}
