#include "app/StartupNotice.h"

#include "setup/RecentFiles.h"

#include <juce_events/juce_events.h>

StartupNotice::StartupNotice (const juce::PropertySet& userSettings)
    : storedSetup (userSettings.getValue (RecentFiles::lastUsedSetupKey, {}))
{
}

bool StartupNotice::isNeeded (bool setupOpened) const
{
    return storedSetup.isNotEmpty() && !setupOpened;
}

juce::String StartupNotice::reason() const
{
    if (juce::File::isAbsolutePath (storedSetup) && !juce::File (storedSetup).exists())
        return TRANS ("The file is no longer there.");

    return TRANS ("The file cannot be read, or it is no complete setup.");
}

bool StartupNotice::tell (PromptService& prompts, bool setupOpened) const
{
    if (!isNeeded (setupOpened))
        return false;

    prompts.inform (PromptService::Icon::warning, TRANS ("Setup not opened"),
                    TRANS ("The last used setup could not be opened:") + "\n" + storedSetup + "\n\n" + reason() + "\n" +
                        TRANS ("A new setup is open instead; the file was left as it is."));
    return true;
}

void StartupNotice::tellOnceTheWindowIsUp (PromptService& prompts, bool setupOpened) const
{
    if (!isNeeded (setupOpened))
        return;

    juce::Logger::writeToLog ("Start-up: the last used setup " + storedSetup + " was not opened; the user is told");
    juce::MessageManager::callAsync ([notice = *this, &prompts, setupOpened] { notice.tell (prompts, setupOpened); });
}
