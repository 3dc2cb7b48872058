#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** A calibration page waiting for its results: from the start of the optimisation (or run) until
    its end has reported (the results in the devices and their files copied, or nothing to apply),
    the page's buttons are disabled, so that nothing leaves the page or saves the setup before.
    Each change is logged ("<page>: waiting for the results", "<page>: the results are in"); the
    window runs wait for the second before they click on. */
namespace ResultsWait
{
/** The buttons disabled (waiting) or enabled again; `waitingNow` is the page's flag, updated. */
void set (bool& waitingNow, bool waiting, const juce::String& pageId, std::initializer_list<juce::Button*> buttons);
} // namespace ResultsWait
