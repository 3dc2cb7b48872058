#include "control/AdapterProblem.h"

juce::String AdapterProblem::text (const juce::String& reason)
{
    if (reason.isEmpty())
        return {};

    // The reason is the system's own words: it goes in as it is, after the translation.
    return TRANS ("The adapter is connected but cannot be opened: %1. Install the program's udev rule and plug the "
                  "adapter in again.")
        .replace ("%1", reason);
}
