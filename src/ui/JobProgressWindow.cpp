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

    void askToEnd() { requestExit(); }

private:
    void perform() override { window.run(); }
    void askedToEnd() override { window.askedToStop(); }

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

    // The runner has closed (the program is closing): the work never runs, the completion comes
    // as after a cancel.
    if (!jobRunner.run (*windowJob) || stoppedWithoutJob)
        windowJob->askToEnd();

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
    // The job tells askedToStop once: a quit's repeated stops do not tell the work's listeners (an
    // optimiser is ended, a cloud step cancelled) again.
    if (windowJob != nullptr)
        windowJob->askToEnd();
    else if (!stoppedWithoutJob) // before the launch: the job is made stopped
    {
        stoppedWithoutJob = true;
        askedToStop();
    }
}

JobStop JobProgressWindow::jobStop() const
{
    return windowJob != nullptr ? windowJob->jobStop() : JobStop();
}

bool JobProgressWindow::isStopRequested() const
{
    // The job's own stop: the pool marks a job it let go of as stopped when its work has returned.
    const bool stopped = windowJob != nullptr ? windowJob->jobStop().requested() : stoppedWithoutJob;
    return stopped || isProgramClosing();
}

bool JobProgressWindow::isProgramClosing() const
{
    return jobRunner.getRegistry().getStopsOfAll() != stopsOfAllAtLaunch;
}

bool JobProgressWindow::waitUnlessStopped (int milliseconds)
{
    return jobStop().waitUnlessRequested (milliseconds) && !isStopRequested();
}

bool JobProgressWindow::isWorkRunning() const
{
    return windowJob != nullptr && jobRunner.holds (*windowJob);
}

void JobProgressWindow::stopAndJoin()
{
    if (windowJob == nullptr) // never launched, or in its completion
        return;

    if (isWorkRunning())
        requestStop();

    if (!jobRunner.release (*windowJob, stopTimeoutMs))
        juce::Logger::writeToLog ("\"" + jobTitle + "\" did not end within " + juce::String (stopTimeoutMs) +
                                  " ms of its stop: waiting on");

    endJob();
}

void JobProgressWindow::endJob()
{
    // The work has returned: the pool lets go of the job at once, and the job leaves the registry.
    jobRunner.release (*windowJob);
    stoppedWithoutJob = windowJob->jobStop().requested();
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
    const auto now = juce::Time::getMillisecondCounter();

    if (!stopSeenAt.has_value())
        stopSeenAt = now;

    if (overdueLogged || now - *stopSeenAt <= static_cast<juce::uint32> (stopTimeoutMs))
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
        if (windowJob->jobStop().requested())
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
