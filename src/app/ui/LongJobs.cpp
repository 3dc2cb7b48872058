/*
 * Presents the process-wide job registry to a quit as callbacks that query it afresh at each call,
 * and to the shutdown as one blocking stop.
 */
#include "app/ui/LongJobs.h"

#include "platform/JobRegistry.h"
#include "platform/JobRunner.h"
#include "ui/JobProgressWindow.h"

QuitCoordinator::Jobs LongJobs::watch()
{
    QuitCoordinator::Jobs jobs;
    jobs.anyRunning = [] { return JobRegistry::process().anyRunning(); };
    jobs.deviceAtRisk = [] { return JobRegistry::process().anyProtectsDevice(); };
    jobs.stopAll = [] { JobRegistry::process().stopAll(); };
    return jobs;
}

void LongJobs::stopAndJoinAll()
{
    // Stops are requested before the windows wait for their jobs, so the jobs can wind down
    // together.
    JobRegistry::process().stopAll();
    JobProgressWindow::shutdownAll(); // what is left of the job windows, each once its job returned

    // Waits in two stages, so that an overdue job is named in the log before the wait goes on.
    if (!JobRegistry::process().waitUntilNoneRunning (JobRunner::overdueMs))
    {
        juce::Logger::writeToLog ("A job is still ending " + juce::String (JobRunner::overdueMs) +
                                  " ms after its stop: waiting on (" +
                                  JobRegistry::process().getNames().joinIntoString (", ") + ")");
        JobRegistry::process().waitUntilNoneRunning (-1);
    }
}
