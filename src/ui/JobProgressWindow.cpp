#include "ui/JobProgressWindow.h"

#include "ui/Utils.h"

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

const juce::Identifier reachableProperty ("reachableOverJobWindows");

/** The window's box: modal over every window, except for the controls marked reachable (a way
    out of the program must stay open while a job runs). */
class JobAlertWindow final : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        for (auto* c = target; c != nullptr; c = c->getParentComponent())
            if (c->getProperties()[reachableProperty])
                return true;

        return false;
    }
};
} // namespace

/** The window's work as a job of its runner; the window keeps it until the completion begins. */
class JobProgressWindow::WindowJob final : public RunnerJob
{
public:
    explicit WindowJob (JobProgressWindow& w) : RunnerJob (w.getTitle(), w.protectsDevice()), window (w) {}

private:
    void perform() override { window.performWork(); }
    void askedToEnd() override { window.stop(); }

    JobProgressWindow& window;
};

JobProgressWindow::JobProgressWindow (const juce::String& windowTitle, bool hasProgressBar, bool hasCancelButton,
                                      int stopTimeout, const juce::String& cancelButtonText, JobRunner& runnerToUse)
    : jobTitle (windowTitle), jobRunner (runnerToUse), stopTimeoutMs (stopTimeout),
      stopsOfAllAtLaunch (runnerToUse.getRegistry().getStopsOfAll())
{
    alertWindow = std::make_unique<JobAlertWindow> (jobTitle, juce::String(), juce::MessageBoxIconType::NoIcon,
                                                    Utils::PlacementWindow());

    // The button as the look and feel's one-button box has it (Escape and Return press it).
    if (hasCancelButton)
        alertWindow->addButton (cancelButtonText.isEmpty() ? TRANS ("Cancel") : cancelButtonText, 0,
                                juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));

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

void JobProgressWindow::launchThread()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (windowJob == nullptr);

    // Before the job is handed over: a stop of every job from now on either reaches the job or
    // shows in the count.
    stopsOfAllAtLaunch = jobRunner.getRegistry().getStopsOfAll();
    windowJob = std::make_unique<WindowJob> (*this);

    if (!jobRunner.run (*windowJob))
    {
        // The runner has closed (the program is closing): the work never runs, the completion
        // comes as after a cancel.
        stop();
        workEnded.signal();
    }

    startTimer (refreshMs);
    showLatest();
    alertWindow->enterModalState();
}

void JobProgressWindow::performWork()
{
    run();
    workEnded.signal();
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
    stop();
}

void JobProgressWindow::stop()
{
    // Once: the work's listeners (an optimiser is ended, a cloud step cancelled) must not be told
    // again by a quit's repeated stops.
    if (stopRequested.exchange (true))
        return;

    stopAskedAt = juce::Time::getMillisecondCounter();
    stopSignal.signal();
    askedToStop();
}

bool JobProgressWindow::isStopRequested() const
{
    return stopRequested.load() || isProgramClosing();
}

bool JobProgressWindow::isProgramClosing() const
{
    return jobRunner.getRegistry().getStopsOfAll() != stopsOfAllAtLaunch.load();
}

bool JobProgressWindow::waitUnlessStopped (int milliseconds)
{
    stopSignal.wait (juce::jmax (0, milliseconds));
    return !isStopRequested();
}

bool JobProgressWindow::isWorkRunning() const
{
    return windowJob != nullptr && !workEnded.wait (0);
}

void JobProgressWindow::stopAndJoin()
{
    if (windowJob == nullptr) // never launched, or in its completion
        return;

    if (isWorkRunning())
        stop();

    if (!workEnded.wait (stopTimeoutMs))
    {
        juce::Logger::writeToLog ("\"" + jobTitle + "\" did not end within " + juce::String (stopTimeoutMs) +
                                  " ms of its stop: waiting on");
        workEnded.wait (-1);
    }

    endJob();
}

void JobProgressWindow::endJob()
{
    // The work has returned: the pool lets go of the job at once, and the job leaves the registry.
    jobRunner.release (*windowJob);
    windowJob.reset();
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
    if (overdueLogged ||
        juce::Time::getMillisecondCounter() - stopAskedAt.load() <= static_cast<juce::uint32> (stopTimeoutMs))
        return;

    overdueLogged = true;
    juce::Logger::writeToLog ("\"" + jobTitle + "\" is still ending " + juce::String (stopTimeoutMs) +
                              " ms after its stop: waiting on");
}

void JobProgressWindow::timerCallback()
{
    // The Cancel button ends the window's modal state: that is the user's stop.
    if (isWorkRunning() && !alertWindow->isCurrentlyModal (false))
        requestStop();

    if (isWorkRunning())
    {
        if (stopRequested)
            logIfOverdue();

        showLatest();
        return;
    }

    stopTimer();
    endJob(); // from here on no job of this window runs: a quit waits for nothing of it
    showLatest();
    alertWindow->exitModalState (1);
    alertWindow->setVisible (false);
    threadComplete (isStopRequested()); // may delete this
}

//==============================================================================
void JobProgressWindow::keepReachable (juce::Component& control)
{
    control.getProperties().set (reachableProperty, true);
}

bool JobProgressWindow::isAnyInFront()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* front = juce::Component::getCurrentlyModalComponent();

    for (auto* window : copyLive())
        if (front != nullptr && front == window->alertWindow.get())
            return true;

    return false;
}

int JobProgressWindow::getLiveCount()
{
    const juce::ScopedLock sl (liveLock());
    return static_cast<int> (liveWindows().size());
}

void JobProgressWindow::shutdownAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Windows are deleted on the message thread only: none goes away under this loop. Each waits
    // for its work (asked to end, if it still runs) before it goes.
    for (auto* window : copyLive())
        delete window;
}
