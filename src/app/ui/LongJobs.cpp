#include "app/ui/LongJobs.h"

#include "cloud/ui/CloudProgressThread.h"
#include "cloud/ui/CloudTask.h"
#include "controller/DeviceSequenceRunner.h"
#include "ui/JobProgressWindow.h"

QuitCoordinator::Jobs LongJobs::watch (DeviceSequenceRunner& sequences)
{
    QuitCoordinator::Jobs jobs;
    jobs.anyRunning = [&sequences]
    {
        return JobProgressWindow::getRunningCount() > 0 || CloudProgressThread::getLiveCount() > 0 ||
               CloudTask::getRunningCount() > 0 || sequences.isBusy();
    };
    jobs.deviceAtRisk = [] { return JobProgressWindow::anyProtectsDevice(); };
    jobs.stopAll = [&sequences]
    {
        JobProgressWindow::stopAll();
        CloudProgressThread::cancelAll();
        CloudTask::cancelAll();
        sequences.requestStop();
    };
    return jobs;
}

void LongJobs::stopAndJoinAll (DeviceSequenceRunner& sequences)
{
    JobProgressWindow::shutdownAll();
    CloudProgressThread::shutdownAll();
    CloudTask::cancelAll();
    sequences.requestStop();
    CloudTask::waitUntilNoneRunning();
    sequences.waitUntilIdle();
}
