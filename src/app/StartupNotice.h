#pragma once

#include "platform/PromptService.h"

#include <juce_core/juce_core.h>

/** What the start tells the user beyond the log: a last used setup that could not be opened (a
    damaged file, one that is gone or cannot be read), so that the new, empty setup the program
    runs on instead does not come without a reason; or one that was opened in part from a
    damaged file (DamagedSetupNotice). Made before the controller's start reads the setup; told
    once the window is up. The damage is what the read found (MainController::getSetupReadDamage). */
class StartupNotice
{
public:
    /** Takes the stored last used setup ("lastUsedSetup") from the user settings. */
    explicit StartupNotice (const juce::PropertySet& userSettings);

    /** True when a setup was stored and the start did not open it, or opened it with damage. */
    bool isNeeded (bool setupOpened, const juce::StringArray& damage = {}) const;

    /** The notice through the prompts when it is needed, naming the file and why; true when shown. */
    bool tell (PromptService& prompts, bool setupOpened, const juce::StringArray& damage = {}) const;

    /** Tells it on the message thread after the messages already posted (the window's first
        showing among them); the prompts must outlive the message loop's turn. */
    void tellOnceTheWindowIsUp (PromptService& prompts, bool setupOpened, const juce::StringArray& damage = {}) const;

private:
    juce::String reason (const juce::StringArray& damage) const;

    juce::String storedSetup;
};
