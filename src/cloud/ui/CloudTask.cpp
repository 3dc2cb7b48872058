#include "cloud/ui/CloudTask.h"

#include "app/BackgroundVersionCheck.h"

CloudTask::CloudTask (Job job, Done onDone) : cancel (std::make_shared<std::atomic<bool>> (false))
{
    thread = std::make_unique<BackgroundVersionCheck> ([flag = cancel, job = std::move (job)] { return job (*flag); },
                                                       std::move (onDone));
}

CloudTask::~CloudTask()
{
    *cancel = true;
}

bool CloudTask::isDone() const
{
    return thread->isDone();
}
