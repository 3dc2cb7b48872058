#include "app/QuitCoordinator.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

QuitCoordinator::QuitCoordinator (Jobs jobsToWatch, PromptService& promptsToUse, std::function<void()> quitProgram)
    : jobs (std::move (jobsToWatch)), prompts (promptsToUse), quit (std::move (quitProgram))
{
}

QuitCoordinator::~QuitCoordinator()
{
    stopTimer();
}

void QuitCoordinator::requestQuit (bool askFirst)
{
    if (pending)
    {
        log ("Quit asked for again: still waiting for the running jobs to end");
        return;
    }

    // A user's second quit while the question is open changes nothing; a signal decides.
    if (asking && askFirst)
        return;

    const bool running = jobs.anyRunning != nullptr && jobs.anyRunning();

    if (running && jobs.deviceAtRisk != nullptr && jobs.deviceAtRisk())
    {
        if (askFirst)
        {
            askToWait();
            return;
        }

        log ("Quit waits for the firmware update to end");
    }
    else if (running)
    {
        log ("Quit: the running jobs are cancelled; the program closes when they have ended");
    }

    startQuit();
}

void QuitCoordinator::startQuit()
{
    pending = true;
    asking = false;

    // A question or a chooser still open (the firmware question among them) is closed, answered
    // as closed: nothing waits for an answer that a quitting program cannot take.
    prompts.cancelOpen();
    poll();

    if (pending)
        startTimer (pollMs);
}

void QuitCoordinator::askToWait()
{
    asking = true;
    prompts.ask (TRANS ("Firmware update"),
                 TRANS ("A firmware update is running. Stopped halfway, it would leave the device "
                        "without working firmware, so it is never stopped. Quit ORV4 as soon as "
                        "the update has ended?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [self = juce::WeakReference<QuitCoordinator> (this)] (PromptService::Reply agreed)
                 {
                     // A signal that came while the question was open has decided already.
                     if (self == nullptr || self->pending)
                         return;

                     self->asking = false;

                     // Closed unanswered (the window's close answers every box so, then asks
                     // for the quit again): nothing was withdrawn.
                     if (agreed.closed)
                         return;

                     if (!agreed)
                     {
                         log ("Quit withdrawn: a firmware update is running");
                         return;
                     }

                     log ("Quit waits for the firmware update to end");
                     self->startQuit();
                 });
}

void QuitCoordinator::poll()
{
    if (!pending)
        return;

    if (jobs.stopAll != nullptr)
        jobs.stopAll();

    if (jobs.anyRunning != nullptr && jobs.anyRunning())
        return;

    stopTimer();
    pending = false;
    log ("Quitting: no job runs");

    if (quit != nullptr)
        quit();
}
