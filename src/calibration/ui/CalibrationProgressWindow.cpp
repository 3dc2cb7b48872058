#include "calibration/ui/CalibrationProgressWindow.h"

#include "platform/JobLog.h"

#include <atomic>

namespace
{
std::atomic<double> waitScale{1.0};
} // namespace

CalibrationProgressWindow::CalibrationProgressWindow (const juce::String& title, int stopWithinMs,
                                                      std::unique_ptr<CalibrationJob> jobToRun, Completion done)
    : JobProgressWindow (title, true, true, stopWithinMs), job (std::move (jobToRun)), completion (std::move (done))
{
    setStatusMessage (TRANS ("Preparing..."));
}

CalibrationProgressWindow::~CalibrationProgressWindow()
{
    stopAndJoin(); // the worker uses the job, which goes with this window
}

void CalibrationProgressWindow::setWaitScale (double factor)
{
    waitScale = factor > 0.0 && factor <= 1.0 ? factor : 1.0;
}

void CalibrationProgressWindow::run()
{
    JobLog::started (getAlertWindow()->getName());

    if (job != nullptr)
        job->run (*this);
}

void CalibrationProgressWindow::threadComplete (bool userPressedCancel)
{
    // The job has ended once its completion (the boxes that tell the outcome, the results taken
    // over) has run.
    if (completion && job != nullptr)
        completion (*job, userPressedCancel);

    JobLog::ended (getAlertWindow()->getName(), userPressedCancel ? "cancelled" : "finished");

    delete this;
}

bool CalibrationProgressWindow::shouldStop() const
{
    return juce::Thread::currentThreadShouldExit();
}

void CalibrationProgressWindow::setProgress (double fraction)
{
    postProgress (fraction);
}

void CalibrationProgressWindow::postProgress (double fraction)
{
    JobProgressWindow::setProgress (fraction);
}

void CalibrationProgressWindow::setStatus (const juce::String& text)
{
    setStatusMessage (text);
}

bool CalibrationProgressWindow::wait (int milliseconds)
{
    // In short slices: a cancel must end the pause within a fraction of a second, whether or not
    // it woke the thread.
    constexpr int sliceMs = 50;
    const auto scaled = juce::roundToInt (juce::jmax (0, milliseconds) * waitScale.load());
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (scaled);

    while (!juce::Thread::currentThreadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= end)
            return true;

        juce::Thread::wait (static_cast<int> (juce::jmin<juce::uint32> (sliceMs, end - now)));
    }

    return false;
}
