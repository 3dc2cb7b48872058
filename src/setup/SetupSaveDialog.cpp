#include "setup/SetupSaveDialog.h"

#include "setup/SetupNames.h"

SetupSaveDialog::Choice SetupSaveDialog::choose (PromptService& prompts, const juce::String& setupFilesFolder)
{
    const auto start = juce::File::isAbsolutePath (setupFilesFolder) ? juce::File (setupFilesFolder) : juce::File();
    auto file = prompts.chooseFile (TRANS ("ORV4 - Save As..."), start, "*.tyr", true);

    if (file == juce::File())
        return {};

    // The name without folder and extension, whatever the platform's separator.
    if (!Utils::IsValidSetupName (file.getFileNameWithoutExtension()))
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), Utils::getInvalidSetupNameMessage());
        return {Choice::invalidName, {}};
    }

    return {Choice::chosen, file.hasFileExtension ("tyr") ? file : file.withFileExtension ("tyr")};
}
