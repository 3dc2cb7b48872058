#pragma once

#include "calibration/CalibrationJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The progress window of a calibration run: JUCE's window with a bar, a status line and a cancel
    button, its worker running the job. Made with new and launched; when the worker has ended the
    completion runs on the message thread (told whether the user cancelled) and the window deletes
    itself. The completion holds whatever it acts on through SafePointers: the page that started
    the run may have gone meanwhile. */
class CalibrationProgressWindow final : public juce::ThreadWithProgressWindow, private CalibrationJobProgress
{
public:
    static constexpr int measuringStopTimeoutMs = 10000;
    static constexpr int optimizingStopTimeoutMs = 1000;

    using Completion = std::function<void (CalibrationJob& job, bool cancelled)>;

    CalibrationProgressWindow (const juce::String& title, int stopTimeoutMs, std::unique_ptr<CalibrationJob> job,
                               Completion completion);

    /** The bar's value from any thread; the last value given wins, shown on the message thread
        within a few tens of milliseconds (the worker's progress goes the same way). */
    void postProgress (double progress);

    /** Windows alive (tests). */
    static int getLiveCount();

    /** The factor of every run's pauses from now on (above 0, at most 1; 1 by default): the
        simulated network's demonstrations shorten them. */
    static void setWaitScale (double factor);

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;

    bool shouldStop() const override;
    void setProgress (double progress) override;
    void setStatus (const juce::String& text) override;
    bool wait (int milliseconds) override;

    /** The worker's progress, handed to the bar on the message thread: JUCE's bar reads its value
        there without a lock. */
    struct ProgressRelay final : juce::Timer
    {
        explicit ProgressRelay (juce::ThreadWithProgressWindow& w) : window (w) { startTimer (relayIntervalMs); }
        void timerCallback() override;

        static constexpr int relayIntervalMs = 50;
        juce::ThreadWithProgressWindow& window;
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };

    std::unique_ptr<CalibrationJob> job;
    Completion completion;
    ProgressRelay progressRelay{*this};
};
