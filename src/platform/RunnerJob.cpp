#include "platform/RunnerJob.h"

#include "platform/JobRegistry.h"

RunnerJob::RunnerJob (const juce::String& name, bool protectsDeviceToUse)
    : juce::ThreadPoolJob (name), deviceAtRisk (protectsDeviceToUse)
{
    addListener (this);
}

RunnerJob::~RunnerJob()
{
    removeListener (this);

    if (registry != nullptr)
        registry->leave (*this);
}

juce::ThreadPoolJob::JobStatus RunnerJob::runJob()
{
    perform();

    // Posted while the job still counts as running: a wait for the runner's jobs to end finds
    // their completions handed over.
    if (postCompletion != nullptr)
    {
        const auto post = std::move (postCompletion);
        postCompletion = nullptr;
        post();
    }

    // The pool deletes the job once this returns; a stop that comes later must not tell it.
    if (registry != nullptr)
        registry->markDone (*this);

    return jobHasFinished;
}

void RunnerJob::exitSignalSent()
{
    requestExit();
}

void RunnerJob::requestExit()
{
    if (!exitRequested.exchange (true))
        askedToEnd();
}
