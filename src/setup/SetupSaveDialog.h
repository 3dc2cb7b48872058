#pragma once

#include "platform/PromptService.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The "ORV4 - Save As..." dialog that gives a setup its file: the File menu's "Save As...", and
    the pages of the wizard and the ends of the calibrations for a setup without a file, each then
    writing the setup its own way. */
namespace SetupSaveDialog
{
struct Choice
{
    enum Outcome
    {
        chosen,
        cancelled,  // the user closed the dialog, or did not let it replace a file
        invalidName // refused in the "Error" box: not a valid setup name
    };

    Outcome outcome = cancelled;
    juce::File file;     ///< the chosen file with the ".tyr" extension, when chosen
    bool closed = false; ///< cancelled by no one: a quit, a close or a page that went closed the dialog
};

/** Shows the dialog starting in the setup files' folder (one that is not an absolute path: the
    dialog's own start). A name that is not a valid setup name is refused with the "Error" box
    and Utils::getInvalidSetupNameMessage(). A name typed without ".tyr" is given it
    (SetupFileName::withExtension); when a file of that name exists, the user is asked once
    whether to replace it (the chooser asked only about the name as typed). Returns at once;
    `chosen` runs once with the choice. */
void choose (PromptService& prompts, const juce::String& setupFilesFolder, std::function<void (Choice)> chosen);
} // namespace SetupSaveDialog
