#include "setup/SetupSaveDialog.h"

#include "setup/SetupNames.h"

namespace
{
/** Hands on the file once it may be written: it is the file the chooser gave (which warned itself
    before a file of that name is replaced), or no file of its name exists yet, or the user says
    it may be replaced. */
void whenReplaceable (PromptService& prompts, const juce::File& chosen, const juce::File& file,
                      std::function<void (SetupSaveDialog::Choice)> done)
{
    using Choice = SetupSaveDialog::Choice;

    if (file == chosen || !file.exists())
    {
        done ({Choice::chosen, file});
        return;
    }

    prompts.ask (TRANS ("ORV4 - Save As..."),
                 file.getFullPathName() + "\n" +
                     TRANS ("A file of this name already exists. Do you want to replace it?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [file, done = std::move (done)] (PromptService::Reply replace) {
                     done (replace ? Choice{Choice::chosen, file} : Choice{Choice::cancelled, {}, replace.closed});
                 });
}
} // namespace

void SetupSaveDialog::choose (PromptService& prompts, const juce::String& setupFilesFolder,
                              std::function<void (Choice)> chosen)
{
    const auto start = juce::File::isAbsolutePath (setupFilesFolder) ? juce::File (setupFilesFolder) : juce::File();
    auto done = [chosen = std::move (chosen)] (Choice choice)
    {
        if (chosen != nullptr)
            chosen (choice);
    };

    prompts.chooseFile (TRANS ("ORV4 - Save As..."), start, SetupFileName::pattern, true,
                        [&prompts, done] (PromptService::ChosenFile chosenFile)
                        {
                            const auto file = chosenFile.file;

                            if (file == juce::File())
                            {
                                done ({Choice::cancelled, {}, chosenFile.closed});
                                return;
                            }

                            if (!Utils::IsValidSetupName (SetupFileName::nameOf (file)))
                            {
                                prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                                                Utils::getInvalidSetupNameMessage());
                                done ({Choice::invalidName, {}});
                                return;
                            }

                            // The chooser warned about the name as typed; with the extension it may
                            // name another file.
                            whenReplaceable (prompts, file, SetupFileName::withExtension (file), done);
                        });
}
