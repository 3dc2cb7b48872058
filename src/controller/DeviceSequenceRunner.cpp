#include "controller/DeviceSequenceRunner.h"

#include "platform/JobLog.h"

class DeviceSequenceRunner::Worker : public juce::Thread
{
public:
    explicit Worker (DeviceSequenceRunner& ownerToUse) : juce::Thread ("deviceSequence"), owner (ownerToUse) {}

    ~Worker() override { stopThread (-1); }

    void prepare (Job jobToRun, DeviceSequenceSink* sinkToTell, Completion completionToPost)
    {
        job = std::move (jobToRun);
        sink = sinkToTell;
        completion = std::move (completionToPost);
    }

    void run() override
    {
        const auto runTitle = owner.getTitle();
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

        // Free before the completion is told: it may start the next run at once. A start from
        // now on waits for this thread to end before it prepares the next run.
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

private:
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
    : post (std::move (postToUse)), worker (std::make_unique<Worker> (*this)),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

DeviceSequenceRunner::~DeviceSequenceRunner()
{
    alive->store (false);
    worker.reset(); // waits for a job under way: it uses what its owner still holds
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

    // The previous run has returned; its thread may still be finishing its last lines.
    worker->stopThread (-1);
    stopRequested = false;
    {
        std::lock_guard<std::mutex> guard (lock);
        title = titleToShow;
    }
    worker->prepare (std::move (job), sink, std::move (completion));

    if (!worker->startThread (juce::Thread::Priority::normal))
    {
        juce::Logger::writeToLog ("\"" + titleToShow + "\" could not start its thread");
        busy = false;
        return false;
    }

    return true;
}

bool DeviceSequenceRunner::waitUntilIdle (int timeoutMs)
{
    return worker->waitForThreadToExit (timeoutMs) && !busy.load();
}

juce::String DeviceSequenceRunner::getTitle() const
{
    std::lock_guard<std::mutex> guard (lock);
    return title;
}
