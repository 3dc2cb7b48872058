#include "platform/JobRegistry.h"

#include "platform/JobRunner.h"

#include <algorithm>
#include <chrono>

JobRegistry& JobRegistry::process()
{
    static auto* registry = new JobRegistry();
    return *registry;
}

bool JobRegistry::anyLocked (const JobRunner* runner) const
{
    return std::any_of (jobs.begin(), jobs.end(),
                        [runner] (const RunnerJob* job) { return runner == nullptr || job->getRunner() == runner; });
}

bool JobRegistry::anyRunning (const JobRunner* runner) const
{
    const std::lock_guard<std::mutex> hold (lock);
    return anyLocked (runner);
}

bool JobRegistry::anyProtectsDevice() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return std::any_of (jobs.begin(), jobs.end(), [] (const RunnerJob* job) { return job->protectsDevice(); });
}

juce::StringArray JobRegistry::getNames() const
{
    const std::lock_guard<std::mutex> hold (lock);
    juce::StringArray names;

    for (const auto* job : jobs)
        names.add (job->getJobName());

    return names;
}

void JobRegistry::stopAll (const JobRunner* runner)
{
    // Under the lock, and only jobs whose work has not ended: the pool deletes a job only after its
    // work ended, which it marks under this lock. The job's own flag is set, not the pool's: a job
    // the pool sees stopped before it began would be deleted unrun while it is being told. So every
    // job runs, and one asked to end before it began sees that at once. Each job is told once.
    const std::lock_guard<std::mutex> hold (lock);

    if (runner == nullptr)
        ++stopsOfAll;

    for (auto* job : jobs)
        if ((runner == nullptr || job->getRunner() == runner) && !job->workDone)
            job->requestExit();
}

void JobRegistry::markDone (RunnerJob& job)
{
    const std::lock_guard<std::mutex> hold (lock);
    job.workDone = true;
}

bool JobRegistry::waitUntilNoneRunning (int timeoutMs, const JobRunner* runner) const
{
    std::unique_lock<std::mutex> hold (lock);
    const auto none = [this, runner] { return !anyLocked (runner); };

    if (timeoutMs < 0)
    {
        left.wait (hold, none);
        return true;
    }

    return left.wait_for (hold, std::chrono::milliseconds (timeoutMs), none);
}

void JobRegistry::enter (RunnerJob& job)
{
    const std::lock_guard<std::mutex> hold (lock);
    jobs.push_back (&job);
}

void JobRegistry::leave (RunnerJob& job)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        jobs.erase (std::remove (jobs.begin(), jobs.end(), &job), jobs.end());
    }
    left.notify_all();
}
