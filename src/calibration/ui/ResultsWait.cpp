#include "calibration/ui/ResultsWait.h"

void ResultsWait::set (bool& waitingNow, bool waiting, const juce::String& pageId,
                       std::initializer_list<juce::Button*> buttons)
{
    for (auto* button : buttons)
        button->setEnabled (!waiting);

    if (waitingNow == waiting)
        return;

    waitingNow = waiting;
    juce::Logger::writeToLog (pageId + (waiting ? ": waiting for the results" : ": the results are in"));
}
