#include "controller/SnapshotHandover.h"

#include <utility>

void SnapshotHandover::remake()
{
    if (make == nullptr)
        return;

    // Read before the snapshot is made: a change of the message thread counted later may be
    // missing from it.
    const auto holds = messageThreadChanges.load();
    handOver (make(), holds);
}

void SnapshotHandover::handOver (ControllerSnapshot snapshot)
{
    handOver (std::move (snapshot), messageThreadChanges.load());
}

void SnapshotHandover::handOver (ControllerSnapshot snapshot, uint64_t holds)
{
    snapshot.sequence = nextSequence();
    auto next = std::make_shared<const ControllerSnapshot> (std::move (snapshot));

    // The old one is let go outside the mutex: a page may still hold it, or it goes here.
    std::shared_ptr<const ControllerSnapshot> previous;
    {
        std::lock_guard<std::mutex> guard (lock);
        previous = std::exchange (current, std::move (next));
        currentHolds = holds;
    }
}

std::shared_ptr<const ControllerSnapshot> SnapshotHandover::newest() const
{
    std::lock_guard<std::mutex> guard (lock);
    return current;
}

bool SnapshotHandover::holdsMessageThreadChanges() const
{
    std::lock_guard<std::mutex> guard (lock);
    return currentHolds >= messageThreadChanges.load();
}

void SnapshotHandover::markStale (bool byMessageThread)
{
    if (byMessageThread)
        ++messageThreadChanges;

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
