#include "controller/DeviceSequenceRunner.h"

#include "platform/JobLog.h"

class DeviceSequenceRunner::SequenceJob final : public RunnerJob
{
public:
    SequenceJob (DeviceSequenceRunner& ownerToUse, const juce::String& runTitle, Job jobToRun,
                 DeviceSequenceSink* sinkToTell, Completion completionToPost)
        : RunnerJob (runTitle), owner (ownerToUse), job (std::move (jobToRun)), sink (sinkToTell),
          completion (std::move (completionToPost))
    {
    }

private:
    void askedToEnd() override { owner.stopRequested = true; }

    void perform() override
    {
        const auto runTitle = getJobName();
        auto* progressSink = sink;
        const Progress progress = [progressSink, runTitle] (int done, int total)
        {
            if (progressSink != nullptr)
                progressSink->sequenceProgress (runTitle, done, total);
        };

        JobLog::started (runTitle);
        const int result = job ? job (progress) : 0;
        JobLog::ended (runTitle, "result " + juce::String (result));
        job = nullptr;
        auto finished = std::move (completion);
        completion = nullptr;

        // Free before the completion is told: it may start the next run at once, which the
        // runner's one thread takes after this job.
        owner.busy = false;

        if (finished)
        {
            auto token = owner.alive;
            owner.post (
                [token, finished, result]
                {
                    if (token->load())
                        finished (result);
                });
        }
    }

    DeviceSequenceRunner& owner;
    Job job;
    DeviceSequenceSink* sink = nullptr;
    Completion completion;
};

void DeviceSequenceRunner::postToMessageThread (std::function<void()> call)
{
    juce::MessageManager::callAsync (std::move (call));
}

DeviceSequenceRunner::DeviceSequenceRunner (Post postToUse)
    : post (std::move (postToUse)), alive (std::make_shared<std::atomic<bool>> (true))
{
}

DeviceSequenceRunner::~DeviceSequenceRunner()
{
    alive->store (false);
    jobs.shutdown(); // stops a job under way and waits for it: it uses what its owner still holds
}

bool DeviceSequenceRunner::start (const juce::String& titleToShow, Job job, DeviceSequenceSink* sink,
                                  Completion completion)
{
    bool expected = false;

    if (!busy.compare_exchange_strong (expected, true))
    {
        juce::Logger::writeToLog ("\"" + titleToShow + "\" was not started: \"" + getTitle() + "\" is still running");
        return false;
    }

    stopRequested = false;
    {
        std::lock_guard<std::mutex> guard (lock);
        title = titleToShow;
    }
    jobs.run (std::make_unique<SequenceJob> (*this, titleToShow, std::move (job), sink, std::move (completion)));
    return true;
}

void DeviceSequenceRunner::requestStop()
{
    stopRequested = true;
    jobs.stopAll();
}

bool DeviceSequenceRunner::waitUntilIdle (int timeoutMs)
{
    return jobs.waitUntilIdle (timeoutMs) && !busy.load();
}

juce::String DeviceSequenceRunner::getTitle() const
{
    std::lock_guard<std::mutex> guard (lock);
    return title;
}
