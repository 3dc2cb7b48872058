/*
 * Lets a calibration job run as a window's background work, with the window itself as the progress
 * interface the job talks to. The job's status, progress, pauses and stop queries pass through to
 * JobProgressWindow, and the finished job goes to the completion before the window is deleted.
 */
#include "calibration/ui/CalibrationProgressWindow.h"

#include "platform/JobLog.h"

#include <atomic>

namespace
{
// Shared by every window and read on each pause, hence atomic.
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
    stopAndJoin(); // the work uses the job, which goes with this window
}

void CalibrationProgressWindow::setWaitScale (double factor)
{
    // Out-of-range factors, such as 0 or 1.5, and NaN fall back to 1.0.
    waitScale = factor > 0.0 && factor <= 1.0 ? factor : 1.0;
}

void CalibrationProgressWindow::run()
{
    JobLog::started (getTitle());

    if (job != nullptr)
        job->run (*this);
}

void CalibrationProgressWindow::askedToStop()
{
    if (job != nullptr)
        job->cancel();
}

void CalibrationProgressWindow::threadComplete (bool userPressedCancel)
{
    // The job has ended once its completion (the boxes that tell the outcome, the results taken
    // over) has run.
    if (completion && job != nullptr)
        completion (*job, userPressedCancel);

    JobLog::ended (getTitle(), userPressedCancel ? "cancelled" : "finished");

    // No member may be touched after this.
    delete this;
}

bool CalibrationProgressWindow::shouldStop() const
{
    return isStopRequested();
}

void CalibrationProgressWindow::setProgress (double fraction)
{
    postProgress (fraction);
}

void CalibrationProgressWindow::postProgress (double fraction)
{
    // The qualification matters: a plain setProgress would call this class's override, which calls
    // postProgress again without end.
    JobProgressWindow::setProgress (fraction);
}

void CalibrationProgressWindow::setStatus (const juce::String& text)
{
    setStatusMessage (text);
}

bool CalibrationProgressWindow::wait (int milliseconds)
{
    // Negative times become 0; 250 ms at factor 0.1 waits 25 ms.
    return waitUnlessStopped (juce::roundToInt (juce::jmax (0, milliseconds) * waitScale.load()));
}
