#pragma once

#include "platform/JobRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

/** The modal progress window of a long job: a bar, a status line and, when asked for, a Cancel
    button, its work (run()) a job of a JobRunner. It looks and behaves like JUCE's
    ThreadWithProgressWindow with one difference: no work is ever killed. JUCE's window waits a
    time-out for a cancelled worker on the message thread and then ends the thread by force, which
    leaves locks held and objects half changed; here cancelled work is told once (isStopRequested,
    the end of a pause of waitUnlessStopped, askedToStop) and waited for turn by turn of the message
    loop, so that the window goes on drawing, and the completion runs when the work has returned.
    Work that takes longer than its stop time-out is logged.

    The stop is the job's own: the Cancel button, requestStop(), a quit and the shutdown all ask
    the window's job to end, and the work sees it through jobStop(), which it may hand on (a
    request's cancel).

    The job is in the runner's registry from the launch until its work has returned and the
    completion begins, so that a quit and the shutdown see it with every other long job, and stop it
    through the registry; a job whose leaving halfway would harm a device (protectsDevice, a
    firmware update) is marked so there. A question the completion asks keeps no job running: a
    quit while it is open ends it without an answer, and the completion learns of the quit through
    isStopRequested.

    Made with new and launched; a subclass deletes itself in threadComplete. A subclass whose run
    uses its own members calls stopAndJoin() first in its destructor: the work must have ended
    before they go. Message thread only, except where said. */
class JobProgressWindow : private juce::Timer
{
public:
    static constexpr int refreshMs = 100;

    JobProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton, int stopTimeoutMs,
                       const juce::String& cancelButtonText = {}, JobRunner& runner = JobRunner::pages());
    ~JobProgressWindow() override;

    /** Hands the work to the runner and shows the window, modal. */
    void launchThread();

    /** The bar's value, from any thread (shown at the window's next turn; negative: a busy bar). */
    void setProgress (double progress);

    /** The status line, from any thread. */
    void setStatusMessage (const juce::String& message);

    juce::AlertWindow* getAlertWindow() const { return alertWindow.get(); }

    /** The window's title, from any thread. */
    const juce::String& getTitle() const { return jobTitle; }

    /** Asks the work to end, as the Cancel button does (the message thread, or the work itself):
        isStopRequested turns true, a pause of waitUnlessStopped ends and askedToStop is told, once.
        The completion then runs with the cancel flag once the work has returned. */
    void requestStop();

    /** True once the user cancelled, requestStop() was called or the job was asked to end; and,
        for a window in its completion, once every job was asked to end since the launch (the
        program is closing): a question the completion asks then ended without an answer, and
        nothing new is to be started. The message thread, or the work. */
    bool isStopRequested() const;

    /** True once every job was asked to end since the launch (a quit, the shutdown): a stop that
        is not the user's Cancel nor requestStop(). Any thread. */
    bool isProgramClosing() const;

    /** Waits, in the work, up to that long; false when a stop ended the pause or came before it. */
    bool waitUnlessStopped (int milliseconds);

    /** The stop of the window's job, for the work to hand on (a request's cancel); in the work. */
    JobStop jobStop() const;

    /** True from the launch until the work has returned. Message thread. */
    bool isWorkRunning() const;

    /** Asks running work to end and waits for it, however long it takes (logged after the stop
        time-out). For subclass destructors and the shutdown. */
    void stopAndJoin();

    //==============================================================================
    /** Lets `control` and what it holds take the user's input while a job window is in front (the
        window's close button, the menu bar: a quit asked for while a job runs). Message thread. */
    static void keepReachable (juce::Component& control);

    /** True while a job window is the modal box in front. Message thread. */
    static bool isAnyInFront();

    /** Windows alive. */
    static int getLiveCount();

    /** The program is closing (message thread): every window still alive goes without its
        completion, each once its work has returned. */
    static void shutdownAll();

protected:
    /** The work, on a thread of the runner's pool. */
    virtual void run() = 0;

    /** On the message thread when the work has returned; `userPressedCancel` is true when a stop
        was asked for meanwhile. The window may delete itself here. */
    virtual void threadComplete (bool userPressedCancel);

    /** True when leaving this window's work halfway would harm a device (a firmware update): its
        job is marked so, and a quit asks the user first and waits for its end. Asked at the
        launch. */
    virtual bool protectsDevice() const { return false; }

    /** Told once, on the thread that asks, when the work is asked to end: for work that must pass
        the stop on at once (end a program, cancel a request). Quick, and never starts a job. */
    virtual void askedToStop() {}

private:
    class WindowJob;

    void endJob();
    void timerCallback() override;
    void showLatest();
    void logIfOverdue();

    const juce::String jobTitle;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    JobRunner& jobRunner;
    const int stopTimeoutMs;
    std::unique_ptr<WindowJob> windowJob;   // from the launch until the completion begins
    int stopsOfAllAtLaunch = 0;             // set before the job is handed over
    bool stoppedWithoutJob = false;         // a stop before the launch, or the job's when it ended
    std::optional<juce::uint32> stopSeenAt; // when the window first saw its job's stop
    bool overdueLogged = false;
    double shownProgress = 0.0; // what the bar reads, on the message thread
    std::atomic<double> progress{0.0};
    juce::CriticalSection messageLock;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JobProgressWindow)
};
