#pragma once

#include "platform/CompletionOwner.h"
#include "platform/JobRegistry.h"
#include "platform/RunnerJob.h"

#include <functional>
#include <memory>
#include <mutex>

/** Where the program's slow work runs: a juce::ThreadPool whose jobs are RunnerJobs, each entered
    in a JobRegistry while it runs or waits, so that a quit and the shutdown know every one of them.
    A runner of one thread is a serial queue: its jobs run one after another in the order given.

    The pool's threads start with the first job. Deleting the runner asks its jobs to end and waits
    for them, however long that takes (logged after overdueMs): no job is ever ended by force. Any
    thread may hand over a job; none after shutdown().

    A job may be given a completion: a call that runs on the message thread after the job's work
    returned (posted before the job counts as ended), so nobody builds a way back of their own.
    It is dropped unrun when its owner is gone by then: the runner itself, which stops taking
    completions as its shutdown begins (so none runs during or after it), and, where given, a
    CompletionOwner that the caller holds (a page's request on the shared runner), ended or
    destroyed with whatever the completion uses. A completion may therefore capture its owner's
    `this`. Its work hands it a result through what both capture (a shared_ptr), written before
    the work returns. */
class JobRunner
{
public:
    static constexpr int overdueMs = 1000; // a job asked to end returns within a second

    JobRunner (const juce::String& name, int threads, JobRegistry& registry = JobRegistry::process());
    ~JobRunner();

    JobRunner (const JobRunner&) = delete;
    JobRunner& operator= (const JobRunner&) = delete;

    /** Queues the job; the runner deletes it once it has run. After shutdown() it is deleted
        without running. */
    void run (std::unique_ptr<RunnerJob> job);

    /** Queues a job that the caller keeps: the runner never deletes it, and it stays in the
        registry until the caller does, also after its work returned (work whose end is taken over
        on another thread counts as running until that has begun; shutdown() waits for it until
        then). The caller deletes it only after release(). False, and nothing queued, after
        shutdown(). */
    bool run (RunnerJob& job);

    /** Waits until the pool has let go of a job the caller keeps, whose work has returned (or
        that was never queued): a moment, while the pool's thread leaves it. */
    void release (const RunnerJob& job);

    /** Queues the work as a job of that name; the work is given its job (shouldExit(), exitFlag()).
        Work whose job is asked to end before it began never runs. */
    void run (const juce::String& jobName, std::function<void (RunnerJob& job)> work);

    /** Queues the work as a job of that name, then runs thenOnMessageThread on the message thread
        unless the runner's shutdown has begun by then, or `owner` (when given) has ended. The work
        runs also when its job was asked to end before it began (it asks job.shouldExit() first),
        so it can tell its completion what became of it. After shutdown() neither runs. */
    void run (const juce::String& jobName, std::function<void (RunnerJob& job)> work,
              std::function<void()> thenOnMessageThread, const CompletionOwner* owner = nullptr);

    /** Queues the job as run (std::unique_ptr) does, with a completion as above. */
    void run (std::unique_ptr<RunnerJob> job, std::function<void()> thenOnMessageThread,
              const CompletionOwner* owner = nullptr);

    /** True while a job of this runner runs or waits. */
    bool isBusy() const { return registry.anyRunning (this); }

    /** Asks every job of this runner to end (those waiting see it as soon as they begin). */
    void stopAll() { registry.stopAll (this); }

    /** Waits up to timeoutMs (negative: however long it takes) until no job of this runner is left. */
    bool waitUntilIdle (int timeoutMs) const { return registry.waitUntilNoneRunning (timeoutMs, this); }

    /** Takes no more jobs, asks the others to end and waits for them (logged after overdueMs). */
    void shutdown();

    /** The work of a job given as a function: the function goes before the job counts as ended. */
    class FunctionJob;

    JobRegistry& getRegistry() const { return registry; }

    /** The runner of the pages' own jobs (cloud requests, version checks, job windows, setup
        reads): pageThreads threads, made with the first job. The program's shutdown calls
        shutdown() on it. */
    static JobRunner& pages();

    /** The page jobs that may run side by side: a few cloud requests and a window's job. */
    static constexpr int pageThreads = 4;

private:
    bool add (RunnerJob& job, bool deleteWhenDone, std::function<void()> then = {},
              const CompletionOwner* owner = nullptr);

    const juce::String name;
    const int threadCount;
    JobRegistry& registry;
    std::mutex lock;
    bool closed = false;
    CompletionOwner completions;            // ended as the shutdown begins
    std::unique_ptr<juce::ThreadPool> pool; // last: its threads end before the rest goes
};
