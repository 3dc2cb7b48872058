#include "platform/JobRunner.h"

namespace
{
constexpr int pageThreads = 4; // the page jobs that may run side by side: a few cloud requests and a window's job
} // namespace

class JobRunner::FunctionJob final : public RunnerJob
{
public:
    FunctionJob (const juce::String& nameOfJob, std::function<void (RunnerJob&)> workToDo)
        : RunnerJob (nameOfJob), work (std::move (workToDo))
    {
    }

private:
    void perform() override
    {
        // What the work holds goes before the job counts as ended; work asked to end before it
        // began is dropped.
        const auto ownWork = std::move (work);

        if (!shouldExit())
            ownWork (*this);
    }

    std::function<void (RunnerJob&)> work;
};

JobRunner::JobRunner (const juce::String& runnerName, int threads, JobRegistry& registryToUse)
    : name (runnerName), threadCount (juce::jmax (1, threads)), registry (registryToUse)
{
}

JobRunner::~JobRunner()
{
    shutdown();
}

void JobRunner::run (std::unique_ptr<RunnerJob> job)
{
    if (job != nullptr && add (*job, true))
        job.release(); // the pool's now
}

bool JobRunner::run (RunnerJob& job)
{
    return add (job, false);
}

bool JobRunner::add (RunnerJob& job, bool deleteWhenDone)
{
    const std::lock_guard<std::mutex> hold (lock);

    if (closed)
        return false;

    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (threadCount);

    job.runner = this;
    job.registry = &registry;
    registry.enter (job);
    pool->addJob (&job, deleteWhenDone);
    return true;
}

void JobRunner::release (const RunnerJob& job)
{
    juce::ThreadPool* jobsPool = nullptr;
    {
        const std::lock_guard<std::mutex> hold (lock);
        jobsPool = pool.get();
    }

    // The pool stays while the job is in the registry: shutdown() waits for it to leave.
    if (jobsPool != nullptr)
        jobsPool->waitForJobToFinish (&job, -1);
}

void JobRunner::run (const juce::String& jobName, std::function<void (RunnerJob&)> work)
{
    if (work != nullptr)
        run (std::make_unique<FunctionJob> (jobName, std::move (work)));
}

void JobRunner::shutdown()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        closed = true;
    }

    stopAll();

    if (!waitUntilIdle (overdueMs))
    {
        juce::Logger::writeToLog ("A job of \"" + name + "\" is still ending " + juce::String (overdueMs) +
                                  " ms after its stop: waiting on");
        waitUntilIdle (-1);
    }

    // Every job has gone: the pool only stops its idle threads.
    const std::lock_guard<std::mutex> hold (lock);
    pool.reset();
}

JobRunner& JobRunner::pages()
{
    // Never destroyed: the program's shutdown ends its jobs and threads with shutdown().
    static auto* runner = new JobRunner ("pages", pageThreads);
    return *runner;
}
