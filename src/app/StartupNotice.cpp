/*
 * Keeps the path of the last used setup as it stood at construction and turns the outcome of the
 * setup's read into a warning. isNeeded gates both ways of telling: tell shows the prompt at once,
 * while tellOnceTheWindowIsUp posts a call that runs tell later from the message loop.
 */
#include "app/StartupNotice.h"

#include "app/DamagedSetupNotice.h"
#include "setup/RecentFiles.h"

#include <juce_events/juce_events.h>

StartupNotice::StartupNotice (const juce::PropertySet& userSettings)
    : storedSetup (userSettings.getValue (RecentFiles::lastUsedSetupKey, {}))
{
}

bool StartupNotice::isNeeded (bool setupOpened, const juce::StringArray& damage) const
{
    // With no stored path there is nothing to name, so even reported damage gives no notice.
    return storedSetup.isNotEmpty() && (!setupOpened || !damage.isEmpty());
}

juce::String StartupNotice::reason (const juce::StringArray& damage) const
{
    // The absolute test comes first because juce::File expects an absolute path; a stored text
    // that is not one gets the general reason.
    if (juce::File::isAbsolutePath (storedSetup) && !juce::File (storedSetup).exists())
        return TRANS ("The file is no longer there.");

    const auto general = TRANS ("The file cannot be read, or it is no complete setup.");
    return damage.isEmpty() ? general : general + "\n" + damage.joinIntoString ("\n");
}

bool StartupNotice::tell (PromptService& prompts, bool setupOpened, const juce::StringArray& damage) const
{
    if (!isNeeded (setupOpened, damage))
        return false;

    if (setupOpened)
    {
        DamagedSetupNotice::tell (prompts, juce::File (storedSetup), damage);
        return true;
    }

    prompts.inform (PromptService::Icon::warning, TRANS ("Setup not opened"),
                    TRANS ("The last used setup could not be opened:") + "\n" + storedSetup + "\n\n" + reason (damage) +
                        "\n" + TRANS ("A new setup is open instead; the file was left as it is."));
    return true;
}

void StartupNotice::tellOnceTheWindowIsUp (PromptService& prompts, bool setupOpened,
                                           const juce::StringArray& damage) const
{
    if (!isNeeded (setupOpened, damage))
        return;

    if (!setupOpened)
        juce::Logger::writeToLog ("Start-up: the last used setup " + storedSetup + " was not opened; the user is told");

    // The lambda holds copies of this object and the damage list, so both may be gone when the
    // message runs; prompts is held by reference only.
    juce::MessageManager::callAsync ([notice = *this, &prompts, setupOpened, damage]
                                     { notice.tell (prompts, setupOpened, damage); });
}
