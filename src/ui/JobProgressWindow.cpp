#include "ui/JobProgressWindow.h"

#include "ui/Utils.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
juce::CriticalSection& liveLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::set<JobProgressWindow*>& liveWindows()
{
    static std::set<JobProgressWindow*> windows;
    return windows;
}

std::vector<JobProgressWindow*> copyLive()
{
    const juce::ScopedLock sl (liveLock());
    return {liveWindows().begin(), liveWindows().end()};
}
} // namespace

JobProgressWindow::JobProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                                      int stopTimeout, const juce::String& cancelButtonText)
    : juce::Thread (title), stopTimeoutMs (stopTimeout)
{
    alertWindow.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, {}, cancelButtonText.isEmpty() ? TRANS ("Cancel") : cancelButtonText, {}, {},
        juce::MessageBoxIconType::NoIcon, hasCancelButton ? 1 : 0, Utils::PlacementWindow()));

    // Without a button the user cannot end the job; Escape never does.
    alertWindow->setEscapeKeyCancels (false);

    if (hasProgressBar)
        alertWindow->addProgressBarComponent (shownProgress);

    const juce::ScopedLock sl (liveLock());
    liveWindows().insert (this);
}

JobProgressWindow::~JobProgressWindow()
{
    stopTimer();
    stopAndJoin();

    if (alertWindow->isCurrentlyModal (false))
        alertWindow->exitModalState (0);

    const juce::ScopedLock sl (liveLock());
    liveWindows().erase (this);
}

void JobProgressWindow::launchThread (juce::Thread::Priority threadPriority)
{
    JUCE_ASSERT_MESSAGE_THREAD

    startThread (threadPriority);
    startTimer (refreshMs);
    showLatest();
    alertWindow->enterModalState();
}

void JobProgressWindow::setProgress (double newProgress)
{
    progress = newProgress;
}

void JobProgressWindow::setStatusMessage (const juce::String& newMessage)
{
    const juce::ScopedLock sl (messageLock);
    message = newMessage;
}

void JobProgressWindow::requestStop()
{
    // Once: the exit signal tells the job's listeners (an optimiser is ended, a cloud step
    // cancelled), which a quit's repeated stops must not do again.
    if (stopRequested.exchange (true))
        return;

    stopAskedAt = juce::Time::getMillisecondCounter();
    signalThreadShouldExit();
    notify();
}

void JobProgressWindow::stopAndJoin()
{
    signalThreadShouldExit();
    notify();

    if (waitForThreadToExit (stopTimeoutMs))
        return;

    juce::Logger::writeToLog ("\"" + getThreadName() + "\" did not end within " + juce::String (stopTimeoutMs) +
                              " ms of its stop: waiting on");
    waitForThreadToExit (-1);
}

void JobProgressWindow::threadComplete (bool) {}

void JobProgressWindow::showLatest()
{
    shownProgress = progress.load();
    const juce::ScopedLock sl (messageLock);
    alertWindow->setMessage (message);
}

void JobProgressWindow::logIfOverdue()
{
    if (overdueLogged || juce::Time::getMillisecondCounter() - stopAskedAt <= static_cast<juce::uint32> (stopTimeoutMs))
        return;

    overdueLogged = true;
    juce::Logger::writeToLog ("\"" + getThreadName() + "\" is still ending " + juce::String (stopTimeoutMs) +
                              " ms after its stop: waiting on");
}

void JobProgressWindow::timerCallback()
{
    // The Cancel button ends the window's modal state: that is the user's stop.
    if (isThreadRunning() && !alertWindow->isCurrentlyModal (false))
        requestStop();

    if (isThreadRunning())
    {
        if (stopRequested)
            logIfOverdue();

        showLatest();
        return;
    }

    stopTimer();
    waitForThreadToExit (-1); // it has returned: this only joins it
    showLatest();
    alertWindow->exitModalState (1);
    alertWindow->setVisible (false);
    completing = true;
    threadComplete (stopRequested.load()); // may delete this
}

//==============================================================================
int JobProgressWindow::getLiveCount()
{
    const juce::ScopedLock sl (liveLock());
    return static_cast<int> (liveWindows().size());
}

int JobProgressWindow::getRunningCount()
{
    const juce::ScopedLock sl (liveLock());
    return static_cast<int> (std::count_if (liveWindows().begin(), liveWindows().end(),
                                            [] (const JobProgressWindow* window)
                                            { return !window->completing.load(); }));
}

bool JobProgressWindow::anyProtectsDevice()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Windows are deleted on the message thread only: none goes away under this loop.
    for (auto* window : copyLive())
        if (window->protectsDevice())
            return true;

    return false;
}

void JobProgressWindow::stopAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* window : copyLive())
    {
        if (!window->completing.load())
            window->requestStop();
        else
            window->stopRequested = true; // its job has ended: its completion learns of the quit
    }
}

void JobProgressWindow::shutdownAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* window : copyLive())
    {
        window->requestStop();
        window->stopAndJoin();
        delete window;
    }
}
