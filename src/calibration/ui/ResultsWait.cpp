/*
 * Switches a page's buttons with its waiting flag and logs the actual changes.
 */
#include "calibration/ui/ResultsWait.h"

#include "ui/ControlLog.h"

void ResultsWait::set (bool& waitingNow, bool waiting, juce::Component& page,
                       std::initializer_list<juce::Button*> buttons, juce::Button* keptDisabled)
{
    for (auto* button : buttons)
        button->setEnabled (!waiting && button != keptDisabled);

    // A repeated call with the same state still sets the buttons above but logs nothing.
    if (waitingNow == waiting)
        return;

    waitingNow = waiting;

    if (!waiting && page.isShowing())
        ControlLog::logPage (page);

    juce::Logger::writeToLog (page.getComponentID() + (waiting ? ": waiting for the results" : ": the results are in"));
}
