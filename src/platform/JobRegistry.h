#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class JobRunner;
class RunnerJob;

/** The long jobs of the program that run or wait to run, each entered by the runner that was given
    it and left when the job object goes (after what it holds went). A quit and the shutdown ask it
    alone, so a new kind of job is waited for as soon as it runs on a runner.

    One registry serves the whole program (process()); a test may make its own for runners of its
    own. Any thread. */
class JobRegistry
{
public:
    JobRegistry() = default;

    JobRegistry (const JobRegistry&) = delete;
    JobRegistry& operator= (const JobRegistry&) = delete;

    /** The program's registry: every runner's unless it was given another. Never destroyed, so a
        job may leave it after the static objects of the program went. */
    static JobRegistry& process();

    /** True while a job runs or waits to run (of `runner` only, when given). */
    bool anyRunning (const JobRunner* runner = nullptr) const;

    /** True while a job runs that must not be left halfway (a firmware update). */
    bool anyProtectsDevice() const;

    /** The names of the jobs entered, in the order they came (for log lines and tests). */
    juce::StringArray getNames() const;

    /** Asks every job (of `runner` only, when given) to end: its shouldExit() turns true. */
    void stopAll (const JobRunner* runner = nullptr);

    /** How often every job was asked to end at once (stopAll without a runner: a quit, the
        shutdown). What outlives its job, a completion that asks the user a question, compares it
        with the count at its job's start to learn that the program is closing. */
    int getStopsOfAll() const { return stopsOfAll.load(); }

    /** Waits up to timeoutMs (negative: however long it takes) until no job (of `runner` only,
        when given) is left; true when none is. */
    bool waitUntilNoneRunning (int timeoutMs, const JobRunner* runner = nullptr) const;

private:
    friend class JobRunner;
    friend class RunnerJob;

    void enter (RunnerJob& job);
    void leave (RunnerJob& job);
    void markDone (RunnerJob& job);
    bool anyLocked (const JobRunner* runner) const;

    mutable std::mutex lock;
    mutable std::condition_variable left;
    std::vector<RunnerJob*> jobs;
    std::atomic<int> stopsOfAll{0};
};
