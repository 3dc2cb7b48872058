#pragma once

#include <juce_core/juce_core.h>

/** What the window says when the adapter is plugged in but cannot be opened (its device node is
    not the user's until the program's udev rule is installed): the sentence in the language in
    use, with the system's reason as the system gave it. */
namespace AdapterProblem
{
/** "The adapter is connected but cannot be opened: <reason>. Install the program's udev rule and
    plug the adapter in again.", translated; empty when there is no reason (the adapter is open or
    not plugged in). */
juce::String text (const juce::String& reason);
} // namespace AdapterProblem
