#include "setup/SetupSaveDialog.h"

#include "setup/SetupNames.h"

namespace
{
/** True when the setup file may be written: it is the file the chooser gave (which warned itself
    before a file of that name is replaced), or no file of its name exists yet, or the user says
    it may be replaced. */
bool mayReplace (PromptService& prompts, const juce::File& chosen, const juce::File& file)
{
    if (file == chosen || !file.exists())
        return true;

    return prompts.ask (TRANS ("ORV4 - Save As..."),
                        file.getFullPathName() + "\n" +
                            TRANS ("A file of this name already exists. Do you want to replace it?"),
                        TRANS ("Yes"), TRANS ("No"));
}
} // namespace

SetupSaveDialog::Choice SetupSaveDialog::choose (PromptService& prompts, const juce::String& setupFilesFolder)
{
    const auto start = juce::File::isAbsolutePath (setupFilesFolder) ? juce::File (setupFilesFolder) : juce::File();
    const auto chosen = prompts.chooseFile (TRANS ("ORV4 - Save As..."), start, SetupFileName::pattern, true);

    if (chosen == juce::File())
        return {};

    if (!Utils::IsValidSetupName (SetupFileName::nameOf (chosen)))
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), Utils::getInvalidSetupNameMessage());
        return {Choice::invalidName, {}};
    }

    // The chooser warned about the name as typed; with the extension it may name another file.
    const auto file = SetupFileName::withExtension (chosen);

    if (!mayReplace (prompts, chosen, file))
        return {};

    return {Choice::chosen, file};
}
