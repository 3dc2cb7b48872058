#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** A calibration page waiting for its results: from the start of the optimisation (or run) until
    its end has reported (the results in the devices and their files copied, or nothing to apply),
    the page's buttons are disabled, so that nothing leaves the page or saves the setup before.
    Each change is logged ("<page>: waiting for the results", "<page>: the results are in"), the
    second after the page's controls as they are then (ControlLog); the window runs wait for it
    before they click on. */
namespace ResultsWait
{
/** The buttons disabled (waiting) or enabled again, except `keptDisabled` (a page without a group
    starts nothing); `waitingNow` is the page's flag, updated. The page's component id names it. */
void set (bool& waitingNow, bool waiting, juce::Component& page, std::initializer_list<juce::Button*> buttons,
          juce::Button* keptDisabled = nullptr);
} // namespace ResultsWait
