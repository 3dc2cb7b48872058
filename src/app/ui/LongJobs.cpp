#include "app/ui/LongJobs.h"

#include "cloud/ui/CloudProgressThread.h"
#include "controller/DeviceSequenceRunner.h"
#include "platform/JobRegistry.h"
#include "platform/JobRunner.h"
#include "ui/JobProgressWindow.h"

namespace
{
void waitForEveryJob()
{
    if (JobRegistry::process().waitUntilNoneRunning (JobRunner::overdueMs))
        return;

    juce::Logger::writeToLog ("A job is still ending " + juce::String (JobRunner::overdueMs) +
                              " ms after its stop: waiting on (" +
                              JobRegistry::process().getNames().joinIntoString (", ") + ")");
    JobRegistry::process().waitUntilNoneRunning (-1);
}
} // namespace

QuitCoordinator::Jobs LongJobs::watch (DeviceSequenceRunner& sequences)
{
    QuitCoordinator::Jobs jobs;
    jobs.anyRunning = [&sequences]
    {
        return JobRegistry::process().anyRunning() || JobProgressWindow::getRunningCount() > 0 ||
               CloudProgressThread::getLiveCount() > 0 || sequences.isBusy();
    };
    jobs.deviceAtRisk = []
    { return JobRegistry::process().anyProtectsDevice() || JobProgressWindow::anyProtectsDevice(); };
    jobs.stopAll = [&sequences]
    {
        JobRegistry::process().stopAll();
        JobProgressWindow::stopAll();
        CloudProgressThread::cancelAll();
        sequences.requestStop();
    };
    return jobs;
}

void LongJobs::stopAndJoinAll (DeviceSequenceRunner& sequences)
{
    JobProgressWindow::shutdownAll();
    CloudProgressThread::shutdownAll();
    sequences.requestStop();
    JobRegistry::process().stopAll();
    sequences.waitUntilIdle();
    waitForEveryJob();
}
