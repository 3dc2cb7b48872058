#include "controller/SnapshotHandover.h"

#include <utility>

void SnapshotHandover::remake()
{
    if (make != nullptr)
        handOver (make());
}

void SnapshotHandover::handOver (ControllerSnapshot snapshot)
{
    snapshot.sequence = nextSequence();
    auto next = std::make_shared<const ControllerSnapshot> (std::move (snapshot));

    // The old one is let go outside the mutex: a page may still hold it, or it goes here.
    std::shared_ptr<const ControllerSnapshot> previous;
    {
        std::lock_guard<std::mutex> guard (lock);
        previous = std::exchange (current, std::move (next));
    }
}

std::shared_ptr<const ControllerSnapshot> SnapshotHandover::newest() const
{
    std::lock_guard<std::mutex> guard (lock);
    return current;
}

void SnapshotHandover::markStale()
{
    stale = true;

    if (wakeUp != nullptr)
        wakeUp();
}

bool SnapshotHandover::remakeIfStale()
{
    if (!takeStale())
        return false;

    remake();
    return true;
}
