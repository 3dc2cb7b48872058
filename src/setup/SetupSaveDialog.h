#pragma once

#include "platform/PromptService.h"

#include <juce_core/juce_core.h>

/** The "ORV4 - Save As..." dialog that gives a setup without a file its file: the pages of the
    wizard and the ends of the calibrations ask it, each then writing the setup its own way. */
namespace SetupSaveDialog
{
struct Choice
{
    enum Outcome
    {
        chosen,
        cancelled,  // the user closed the dialog
        invalidName // refused in the "Error" box: not a valid setup name
    };

    Outcome outcome = cancelled;
    juce::File file; ///< the chosen file with the ".tyr" extension, when chosen
};

/** Shows the dialog starting in the setup files' folder (one that is not an absolute path: the
    dialog's own start). A name that is not a valid setup name is refused with the "Error" box
    and Utils::getInvalidSetupNameMessage(). */
Choice choose (PromptService& prompts, const juce::String& setupFilesFolder);
} // namespace SetupSaveDialog
