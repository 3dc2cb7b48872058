#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The modal progress window of a long job with its worker thread: a bar, a status line and, when
    asked for, a Cancel button. It looks and behaves like JUCE's ThreadWithProgressWindow with one
    difference: no worker is ever killed. JUCE's window waits a time-out for a cancelled worker on
    the message thread and then ends the thread by force, which leaves locks held and objects half
    changed; here a cancelled worker is told once (its exit signal and a wake-up) and waited for
    turn by turn of the message loop, so that the window goes on drawing, and the completion runs
    when the worker has returned. A worker that takes longer than its stop time-out is logged.

    Every window alive is known, so that a quit can stop them all and wait for them
    (stopAll, getLiveCount) and learn first whether one of them must not be left halfway
    (anyProtectsDevice, a firmware update); shutdownAll is the shutdown's last resort, which
    deletes what is still alive without its completion.

    Made with new and launched; a subclass deletes itself in threadComplete. A subclass whose run
    uses its own members calls stopAndJoin() first in its destructor: the worker must have ended
    before they go. Message thread only, except setProgress and setStatusMessage. */
class JobProgressWindow : public juce::Thread, private juce::Timer
{
public:
    static constexpr int refreshMs = 100;

    JobProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton, int stopTimeoutMs,
                       const juce::String& cancelButtonText = {});
    ~JobProgressWindow() override;

    /** Starts the worker and shows the window, modal. */
    void launchThread (juce::Thread::Priority priority = juce::Thread::Priority::normal);

    /** The bar's value, from any thread (shown at the window's next turn; negative: a busy bar). */
    void setProgress (double progress);

    /** The status line, from any thread. */
    void setStatusMessage (const juce::String& message);

    juce::AlertWindow* getAlertWindow() const { return alertWindow.get(); }

    /** Asks the worker to end, as the Cancel button does: its exit signal, and a wake-up of a
        Thread::wait. The completion then runs with the cancel flag once the worker has returned. */
    void requestStop();

    /** True once the user cancelled or requestStop() was called; for a window in its completion,
        once stopAll() came (the program is closing): a question the completion asks then ended
        without an answer, and nothing new is to be started. */
    bool isStopRequested() const { return stopRequested.load(); }

    /** Signals the worker to end and waits for it, however long it takes (logged after the stop
        time-out). For subclass destructors and the shutdown. */
    void stopAndJoin();

    /** True when leaving this window's job halfway would harm a device (a firmware update that
        runs): a quit then asks the user first, and waits for the job's end. */
    virtual bool protectsDevice() const { return false; }

    //==============================================================================
    /** Windows alive. */
    static int getLiveCount();

    /** Windows whose job runs: alive and not yet in their completion. A completion may keep its
        window for as long as a question it asks stays open, but the job has ended by then: a quit
        does not wait for the answer. */
    static int getRunningCount();

    /** True when a window alive protects a device. */
    static bool anyProtectsDevice();

    /** requestStop() on every window whose job runs; a window in its completion is marked as
        stopped (isStopRequested) without a new completion. */
    static void stopAll();

    /** The program is closing (message thread): every window still alive is stopped, waited for
        and deleted without its completion. */
    static void shutdownAll();

protected:
    /** On the message thread when the worker has ended; `userPressedCancel` is true when a stop
        was asked for while it ran. The window may delete itself here. */
    virtual void threadComplete (bool userPressedCancel);

private:
    void timerCallback() override;
    void showLatest();
    void logIfOverdue();

    std::unique_ptr<juce::AlertWindow> alertWindow;
    const int stopTimeoutMs;
    double shownProgress = 0.0; // what the bar reads, on the message thread
    std::atomic<double> progress{0.0};
    juce::CriticalSection messageLock;
    juce::String message;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> completing{false}; // threadComplete has begun
    juce::uint32 stopAskedAt = 0;
    bool overdueLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JobProgressWindow)
};
