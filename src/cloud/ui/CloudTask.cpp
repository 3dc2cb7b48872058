/*
 * Passes the job and the answer callback on to a BackgroundVersionCheck, which it owns.
 */
#include "cloud/ui/CloudTask.h"

#include "app/BackgroundVersionCheck.h"

CloudTask::CloudTask (Job job, Done onDone)
    : thread (std::make_unique<BackgroundVersionCheck> (std::move (job), std::move (onDone)))
{
}

// Defaulted here because unique_ptr needs the complete BackgroundVersionCheck to delete it.
CloudTask::~CloudTask() = default;

bool CloudTask::isDone() const
{
    return thread->isDone();
}
