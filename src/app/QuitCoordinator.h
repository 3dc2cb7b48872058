#pragma once

#include "platform/PromptService.h"

#include <juce_events/juce_events.h>

#include <functional>

/** What a quit asked for while long jobs run comes to. Every way out goes through it: File › Exit,
    the window's close button (askFirst) and a quit signal (SIGINT, SIGTERM or SIGHUP: no question).

    - No job runs: the program quits at once.
    - Jobs run: each is asked to end (its cancel: within a second it leaves the devices and files
      as a cancel does), and the program quits once none runs any more. A job started meanwhile
      (a completion that hands over to the next step) is asked to end too.
    - A job that must not be left halfway runs (a firmware update: a node whose flash is written
      halfway has no working firmware): the user is asked first whether to quit as soon as it has
      ended; "No" withdraws the quit, a signal meanwhile closes the question (answered as closed),
      and so does the window's close, which asks for the quit again. The update itself is never
      stopped once it writes; a signal asks nothing and waits for the update's end in the same
      way (a firmware update ends by itself within minutes, and the user can still end the
      process by other means).

    A quit that goes ahead closes every question and chooser still open (answered as closed).
    The jobs are seen through three functions, the waiting is a timer on the message thread, so
    that the windows go on drawing and the completions run. Message thread only. */
class QuitCoordinator final : private juce::Timer
{
public:
    static constexpr int pollMs = 100;

    struct Jobs
    {
        std::function<bool()> anyRunning;   // a long job runs
        std::function<bool()> deviceAtRisk; // one of them must not be left halfway (a firmware update)
        std::function<void()> stopAll;      // asks every job to end
    };

    QuitCoordinator (Jobs jobs, PromptService& prompts, std::function<void()> quit);
    ~QuitCoordinator() override;

    /** A quit asked for; `askFirst` for the user's (a signal asks nothing). */
    void requestQuit (bool askFirst);

    /** True while the quit waits for jobs to end. */
    bool isQuitPending() const { return pending; }

    /** True while a long job runs (the jobs' own answer). */
    bool isJobRunning() const { return jobs.anyRunning != nullptr && jobs.anyRunning(); }

    /** One turn of the wait (the timer's, every pollMs; tests call it themselves): every job is
        asked again to end, and the program quits once none runs. */
    void poll();

private:
    void timerCallback() override { poll(); }
    /** Asks whether to quit once the firmware update has ended; the answer goes on or withdraws. */
    void askToWait();
    /** The quit goes ahead: open questions are answered as Cancel, the jobs asked to end. */
    void startQuit();

    Jobs jobs;
    PromptService& prompts;
    std::function<void()> quit;
    bool pending = false;
    bool asking = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuitCoordinator)
};
