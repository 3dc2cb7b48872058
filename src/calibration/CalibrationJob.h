#pragma once

#include <juce_core/juce_core.h>

/** What the worker of a calibration run sees of the window that runs it: the progress bar, the
    status line, the user's cancel, and the pauses of the run, which end at once on a cancel. */
class CalibrationJobProgress
{
public:
    virtual ~CalibrationJobProgress() = default;

    /** True once the user cancelled (or the window is going). */
    virtual bool shouldStop() const = 0;

    /** 0 to 1; a negative value shows a busy bar. */
    virtual void setProgress (double progress) = 0;

    virtual void setStatus (const juce::String& text) = 0;

    /** Pauses the run; false when it ended early because the run is to stop. */
    virtual bool wait (int milliseconds) = 0;
};

/** One calibration run's work on a worker thread: a measurement, an optimisation, a phase
    alignment, a reference level. The window (or a test thread) runs it once and then reads its
    outcome on the message thread. */
class CalibrationJob
{
public:
    virtual ~CalibrationJob() = default;

    virtual void run (CalibrationJobProgress& progress) = 0;

    /** Told once, at once, when the run is asked to stop (the window's Cancel, a quit), on the
        thread that asks: for a job whose run waits where it does not look at shouldStop() (a
        program it runs, a request under way) and must pass the stop on. Any thread; quick. */
    virtual void cancel() {}
};
