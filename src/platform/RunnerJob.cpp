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
    return jobHasFinished;
}

void RunnerJob::exitSignalSent()
{
    if (!exitRequested.exchange (true))
        askedToEnd();
}
