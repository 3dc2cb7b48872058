/*
 * Asks first whether this process is in the foreground, then looks for an active top-level window
 * of its own, before answering that another process is.
 */
#include "ui/JuceForegroundWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

ForegroundWindow::Owner JuceForegroundWindow::getOwner() const
{
    if (juce::Process::isForegroundProcess())
        return Owner::thisProcess;

    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->isActiveWindow())
            return Owner::thisProcess;

    return Owner::otherProcess;
}
