#include "controller/DeviceSequenceRunner.h"

#include "platform/JobLog.h"

class DeviceSequenceRunner::SequenceJob final : public RunnerJob
{
public:
    SequenceJob (DeviceSequenceRunner& ownerToUse, const juce::String& runTitle, Job jobToRun,
                 DeviceSequenceSink* sinkToTell, std::shared_ptr<int> resultToFill)
        : RunnerJob (runTitle), owner (ownerToUse), job (std::move (jobToRun)), sink (sinkToTell),
          result (std::move (resultToFill))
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
        *result = job ? job (progress) : 0;
        JobLog::ended (runTitle, "result " + juce::String (*result));
        job = nullptr;

        // Free before the completion is told (the runner posts it once this returns): it may
        // start the next run at once, which the runner's one thread takes after this job.
        owner.busy = false;
    }

    DeviceSequenceRunner& owner;
    Job job;
    DeviceSequenceSink* sink = nullptr;
    std::shared_ptr<int> result;
};

DeviceSequenceRunner::~DeviceSequenceRunner()
{
    // Stops a job under way and waits for it (it uses what its owner still holds); a completion
    // not yet told is dropped.
    jobs.shutdown();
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
    auto result = std::make_shared<int> (0);
    std::function<void()> then;

    if (completion != nullptr)
        then = [completion = std::move (completion), result] { completion (*result); };

    jobs.run (std::make_unique<SequenceJob> (*this, titleToShow, std::move (job), sink, result), std::move (then));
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
