#pragma once

#include "controller/ControllerBroadcaster.h"
#include "controller/ControllerSnapshot.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** The controller thread's snapshot, handed to the message thread whole.

    While the controller thread runs, it makes the snapshot itself (it owns the setup) as it starts,
    after each command and each supervision cycle, and when marked stale here, and hands it over as
    one pointer to a constant value: the pointer is all that the two threads share, swapped under a
    small mutex of its own. The message thread takes the newest (newest()) and never waits for the
    setup's owner for it.

    A command's snapshot is handed over before its completion is posted, so the page that posted
    the command finds its outcome there; `handedOver` is sent after the turn's own announcements,
    so the publisher tells the pages of them once the snapshot that holds them is there. */
class SnapshotHandover
{
public:
    /** How a snapshot is made (MainController::makeSnapshot: in a turn of the setup's owner). */
    void setMaker (std::function<ControllerSnapshot()> maker) { make = std::move (maker); }

    /** Who is woken when the snapshot went stale (the controller thread). */
    void setWakeUp (std::function<void()> wake) { wakeUp = std::move (wake); }

    /** Makes the snapshot and hands it over (the controller thread). */
    void remake();

    /** Hands a snapshot over, numbered (any thread). */
    void handOver (ControllerSnapshot snapshot);

    /** The newest snapshot handed over; nullptr before the first one. Any thread. */
    std::shared_ptr<const ControllerSnapshot> newest() const;

    /** The next number of a snapshot (handed over or made by the publisher itself): they grow in
        the order they were made. */
    uint64_t nextSequence() { return ++made; }

    /** Another thread changed what the snapshot shows: the controller thread remakes it at its
        next turn. */
    void markStale();

    /** True (once) when the snapshot went stale since the last call. */
    bool takeStale() { return stale.exchange (false); }

    /** Remakes the snapshot when it went stale; true when it did. */
    bool remakeIfStale();

    /** Sent after a turn that handed a snapshot over, after the turn's own announcements. */
    ControllerBroadcaster handedOver;

private:
    std::function<ControllerSnapshot()> make;
    std::function<void()> wakeUp;
    mutable std::mutex lock; // guards `current` only
    std::shared_ptr<const ControllerSnapshot> current;
    std::atomic<uint64_t> made{0};
    std::atomic<bool> stale{false};
};
