#include "app/ui/LongJobs.h"

#include "app/ui/JobProgressWindow.h"
#include "cloud/ui/CloudProgressThread.h"
#include "controller/DeviceSequenceRunner.h"

QuitCoordinator::Jobs LongJobs::watch (DeviceSequenceRunner& sequences)
{
    QuitCoordinator::Jobs jobs;
    jobs.anyRunning = [&sequences]
    { return JobProgressWindow::getLiveCount() > 0 || CloudProgressThread::getLiveCount() > 0 || sequences.isBusy(); };
    jobs.deviceAtRisk = [] { return JobProgressWindow::anyProtectsDevice(); };
    jobs.stopAll = [&sequences]
    {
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
    sequences.waitUntilIdle();
}
