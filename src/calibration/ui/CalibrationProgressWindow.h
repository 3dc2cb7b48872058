#pragma once

#include "calibration/CalibrationJob.h"
#include "ui/JobProgressWindow.h"

#include <functional>
#include <memory>

/** The progress window of a calibration run: a bar, a status line and a cancel button, its work
    running the job. Made with new and launched; when the work has ended the completion runs on
    the message thread (told whether the user cancelled) and the window deletes itself. The
    completion holds whatever it acts on through SafePointers: the page that started the run may
    have gone meanwhile. A stop reaches the job at once (CalibrationJob::cancel) as well as through
    shouldStop() and the pauses; cancelled work is waited for, never killed (JobProgressWindow); the
    stop time-out is how long its end may take before that is logged. */
class CalibrationProgressWindow final : public JobProgressWindow, private CalibrationJobProgress
{
public:
    static constexpr int measuringStopTimeoutMs = 10000;
    static constexpr int optimizingStopTimeoutMs = 1000;

    using Completion = std::function<void (CalibrationJob& job, bool cancelled)>;

    CalibrationProgressWindow (const juce::String& title, int stopTimeoutMs, std::unique_ptr<CalibrationJob> job,
                               Completion completion);
    ~CalibrationProgressWindow() override;

    /** The bar's value from any thread; the last value given wins, shown on the message thread
        at the window's next turn (the worker's progress goes the same way). */
    void postProgress (double progress);

    /** The factor of every run's pauses from now on (above 0, at most 1; 1 by default): the
        simulated network's demonstrations shorten them. */
    static void setWaitScale (double factor);

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void askedToStop() override;

    bool shouldStop() const override;
    void setProgress (double progress) override;
    void setStatus (const juce::String& text) override;
    bool wait (int milliseconds) override;

    std::unique_ptr<CalibrationJob> job;
    Completion completion;
};
