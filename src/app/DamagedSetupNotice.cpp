/*
 * Builds the text of the box for a setup read in part and shows it, after a log line naming the
 * file.
 */
#include "app/DamagedSetupNotice.h"

#include "setup/SetupFiles.h"

juce::String DamagedSetupNotice::message (const juce::File& setupFile, const juce::StringArray& damage)
{
    // The kept original is given by name only: the text says it lies beside the setup file, whose
    // full path stands at the top.
    return TRANS ("The setup file is damaged:") + "\n" + setupFile.getFullPathName() + "\n\n" +
           damage.joinIntoString ("\n") + "\n\n" +
           TRANS ("What could not be read is left out. The file stays as it is until you save the setup; its "
                  "original is then kept beside it as:") +
           "\n" + SetupFiles::keptDamagedOriginalOf (setupFile).getFileName();
}

void DamagedSetupNotice::tell (PromptService& prompts, const juce::File& setupFile, const juce::StringArray& damage)
{
    juce::Logger::writeToLog ("The setup " + setupFile.getFullPathName() + " was opened in part; the user is told");
    prompts.inform (PromptService::Icon::warning, TRANS ("Setup opened in part"), message (setupFile, damage));
}
