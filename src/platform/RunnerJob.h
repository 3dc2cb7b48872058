#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class JobRegistry;
class JobRunner;

/** A job of a JobRunner: a juce::ThreadPoolJob whose work is perform(). Asked to end, it sees
    shouldExit() turn true; code that watches a flag (an HTTP request's cancel) is given
    exitFlag(), which turns true with it. perform() runs even for a job asked to end before it
    began, so that a job with a completion always reaches it (it looks at shouldExit() first). A
    completion given with the job (JobRunner::run) is posted to the message thread after perform()
    returned, before the job counts as ended.

    The runner enters it in its registry when it is handed over; it leaves when the object goes,
    after what a subclass holds went, so a job counts as running until nothing of it is left. */
class RunnerJob : public juce::ThreadPoolJob, private juce::Thread::Listener
{
public:
    /** `protectsDevice`: leaving the job halfway would harm a device (a firmware update), so a
        quit asks the user first and waits for its end. */
    explicit RunnerJob (const juce::String& name, bool protectsDevice = false);
    ~RunnerJob() override;

    RunnerJob (const RunnerJob&) = delete;
    RunnerJob& operator= (const RunnerJob&) = delete;

    /** True from the moment the job is asked to end, by its registry or by its pool. */
    bool shouldExit() const noexcept { return exitRequested.load() || juce::ThreadPoolJob::shouldExit(); }

    /** True from the moment the job is asked to end; for code that watches a flag. */
    const std::atomic<bool>& exitFlag() const { return exitRequested; }

    bool protectsDevice() const { return deviceAtRisk; }

    /** The runner it was handed to (nullptr before). */
    const JobRunner* getRunner() const { return runner.load(); }

protected:
    /** The work, on a thread of the runner's pool. */
    virtual void perform() = 0;

    /** Told once, on the thread that asks, when the job is asked to end: for a subclass that must
        pass the stop on (wake a wait, end a process). Quick, and never starts a job. */
    virtual void askedToEnd() {}

private:
    friend class JobRunner;
    friend class JobRegistry;

    JobStatus runJob() final;
    void exitSignalSent() override;

    /** Sets the flag and tells askedToEnd(), once. The registry asks through this, never through
        the pool's own stop: a job the pool sees stopped before it began is deleted unrun, on the
        pool's thread, while the stop may still be telling it. */
    void requestExit();

    const bool deviceAtRisk;
    std::atomic<bool> exitRequested{false};
    std::atomic<const JobRunner*> runner{nullptr};
    JobRegistry* registry = nullptr;
    std::function<void()> postCompletion; // set by the runner: hands the job's completion back once perform() returned
    bool workDone = false;                // under the registry's lock: from then on the pool may delete the job
};
