#include "platform/JobRunner.h"

#include <future>
#include <vector>

namespace
{

/** The last job a thread of a pool runs: it tells its own thread to end and hands the thread
    over, so that the runner can wait for it to return. */
class ThreadEnd final : public juce::ThreadPoolJob
{
public:
    explicit ThreadEnd (std::promise<juce::Thread*>& endedThread)
        : juce::ThreadPoolJob ("end of a thread"), ended (endedThread)
    {
    }

    JobStatus runJob() override
    {
        auto* thread = juce::Thread::getCurrentThread();
        thread->signalThreadShouldExit(); // its loop ends once this job has gone: no other job is taken
        ended.set_value (thread);
        return jobHasFinished;
    }

private:
    std::promise<juce::Thread*>& ended;
};

/** Deletes the pool once each of its threads has returned. JUCE's pool gives every thread 500 ms
    to return when it goes and then ends it by force, mid-way through whatever it was doing (on a
    loaded machine a thread need not be scheduled in that time). So each thread is first given a
    last job that ends it, and waited for however long that takes: the pool finds none running. */
void endThreadsOf (std::unique_ptr<juce::ThreadPool> pool)
{
    std::vector<std::promise<juce::Thread*>> ends (static_cast<size_t> (pool->getNumThreads()));

    for (auto& end : ends)
        pool->addJob (new ThreadEnd (end), true);

    for (auto& end : ends)
        end.get_future().get()->waitForThreadToExit (-1);

    pool.reset();
}
} // namespace

class JobRunner::FunctionJob final : public RunnerJob
{
public:
    /** `runsWhenStopped`: the work runs also when the job was asked to end before it began. */
    FunctionJob (const juce::String& nameOfJob, std::function<void (RunnerJob&)> workToDo, bool runsWhenStopped)
        : RunnerJob (nameOfJob), work (std::move (workToDo)), alwaysRuns (runsWhenStopped)
    {
    }

private:
    void perform() override
    {
        // What the work holds goes before the job counts as ended; work asked to end before it
        // began is dropped unless it has a completion to tell.
        const auto ownWork = std::move (work);

        if (alwaysRuns || !shouldExit())
            ownWork (*this);
    }

    std::function<void (RunnerJob&)> work;
    const bool alwaysRuns;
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
    run (std::move (job), nullptr);
}

void JobRunner::run (std::unique_ptr<RunnerJob> job, std::function<void()> then, const CompletionOwner* owner)
{
    if (job != nullptr && add (*job, true, std::move (then), owner))
        job.release(); // the pool's now
}

bool JobRunner::run (RunnerJob& job)
{
    return add (job, false);
}

bool JobRunner::add (RunnerJob& job, bool deleteWhenDone, std::function<void()> then, const CompletionOwner* owner)
{
    const std::lock_guard<std::mutex> hold (lock);

    if (closed)
        return false;

    // The gates are taken now: the owner may be gone by the time the work returns.
    if (then != nullptr)
        job.postCompletion = [runnerGate = completions.gate, ownerGate = owner != nullptr ? owner->gate : nullptr,
                              then = std::move (then)]() mutable
        { CompletionOwner::postWhileOpen (runnerGate, ownerGate, std::move (then)); };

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
        run (std::make_unique<FunctionJob> (jobName, std::move (work), false));
}

void JobRunner::run (const juce::String& jobName, std::function<void (RunnerJob&)> work, std::function<void()> then,
                     const CompletionOwner* owner)
{
    if (work == nullptr)
        return;

    const bool hasCompletion = then != nullptr; // before `then` is moved on
    run (std::make_unique<FunctionJob> (jobName, std::move (work), hasCompletion), std::move (then), owner);
}

void JobRunner::shutdown()
{
    completions.end(); // first: no completion runs during the shutdown or after it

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

    // Every job has gone: the pool's threads are idle, and each is ended before the pool goes.
    std::unique_ptr<juce::ThreadPool> idle;
    {
        const std::lock_guard<std::mutex> hold (lock);
        idle = std::move (pool);
    }

    if (idle != nullptr)
        endThreadsOf (std::move (idle));
}

JobRunner& JobRunner::pages()
{
    // Never destroyed: the program's shutdown ends its jobs and threads with shutdown().
    static auto* runner = new JobRunner ("pages", pageThreads);
    return *runner;
}
