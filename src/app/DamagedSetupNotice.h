#pragma once

#include "platform/PromptService.h"

#include <juce_core/juce_core.h>

/** The box of a setup opened in part from a damaged file: the file, what its read found damaged
    and left out, and that the file stays as it is until the user saves the setup, when its
    original is kept beside it. */
namespace DamagedSetupNotice
{
/** The box's message for the file and the read's damage lines. */
juce::String message (const juce::File& setupFile, const juce::StringArray& damage);

/** Shows the box through the prompts. */
void tell (PromptService& prompts, const juce::File& setupFile, const juce::StringArray& damage);
} // namespace DamagedSetupNotice
