#include "controller/SnapshotHandover.h"
#include "controller/SnapshotPublisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int devices = 124;

/** A snapshot whose every part says which one it is. */
ControllerSnapshot numbered (int n)
{
    ControllerSnapshot snapshot;
    snapshot.setupName = juce::String (n);
    snapshot.audio.level = -static_cast<float> (n);
    snapshot.devices.resize (devices);

    for (auto& device : snapshot.devices)
        device.name = juce::String (n);

    snapshot.storedLevel = static_cast<float> (n);
    return snapshot;
}

/** True when every part of the snapshot says the same number. */
bool isWhole (const ControllerSnapshot& snapshot)
{
    const int n = snapshot.setupName.getIntValue();

    if (snapshot.audio.level != -static_cast<float> (n) || snapshot.storedLevel != static_cast<float> (n) ||
        snapshot.devices.size() != static_cast<size_t> (devices))
        return false;

    for (const auto& device : snapshot.devices)
        if (device.name.getIntValue() != n)
            return false;

    return true;
}
} // namespace

// The controller thread hands snapshots over one after the other while the message thread reads
// the newest: every one it reads is whole, and never older than one it read before.
TEST (SnapshotHandover, AReaderOnlyEverSeesWholeSnapshotsInTheOrderMade)
{
    SnapshotHandover handover;
    EXPECT_EQ (handover.newest(), nullptr);
    handover.handOver (numbered (0));

    constexpr int made = 2000;
    std::atomic<bool> done{false};
    std::thread controllerThread (
        [&]
        {
            for (int n = 1; n <= made; ++n)
                handover.handOver (numbered (n));

            done = true;
        });

    int torn = 0, backwards = 0, reads = 0;
    int lastNumber = 0;
    uint64_t lastSequence = 0;

    while (!done.load() || reads == 0)
    {
        const auto snapshot = handover.newest();
        ++reads;

        if (!isWhole (*snapshot))
            ++torn;

        const int number = snapshot->setupName.getIntValue();

        if (number < lastNumber || snapshot->sequence < lastSequence)
            ++backwards;

        lastNumber = number;
        lastSequence = snapshot->sequence;
    }

    controllerThread.join();
    EXPECT_EQ (torn, 0) << "of " << reads << " reads";
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (handover.newest()->setupName, juce::String (made));
    EXPECT_TRUE (isWhole (*handover.newest()));
}

// A snapshot kept by a page stays as it was while newer ones are handed over.
TEST (SnapshotHandover, AKeptSnapshotNeverChanges)
{
    SnapshotHandover handover;
    handover.handOver (numbered (1));
    const auto kept = handover.newest();
    handover.handOver (numbered (2));

    EXPECT_EQ (kept->setupName, "1");
    EXPECT_TRUE (isWhole (*kept));
    EXPECT_GT (handover.newest()->sequence, kept->sequence);
}

// A stale mark wakes the owner and is remade once, by the maker.
TEST (SnapshotHandover, AStaleSnapshotIsRemadeOnce)
{
    SnapshotHandover handover;
    int made = 0, woken = 0;
    handover.setMaker ([&made] { return numbered (++made); });
    handover.setWakeUp ([&woken] { ++woken; });

    EXPECT_FALSE (handover.remakeIfStale());
    handover.markStale();
    EXPECT_EQ (woken, 1);
    EXPECT_TRUE (handover.remakeIfStale());
    EXPECT_FALSE (handover.remakeIfStale());
    EXPECT_EQ (made, 1);
    EXPECT_EQ (handover.newest()->setupName, "1");
}

// A page is told of an announcement once the snapshot handed over after it is there, with it.
TEST (SnapshotHandover, ThePublisherTellsAnAnnouncementWithTheNextHandOver)
{
    SnapshotHandover handover;
    ControllerBroadcaster volume;
    SnapshotPublisher::Source source;
    source.make = [] { return numbered (99); };
    source.broadcasters = {{&volume, SnapshotPublisher::volumeChange}};
    source.handedOver = [&handover] { return handover.newest(); };
    source.handOvers = &handover.handedOver;

    SnapshotPublisher publisher (source);
    EXPECT_EQ (publisher.snapshot().setupName, "99") << "made by the publisher before a first hand-over";

    std::vector<std::pair<juce::String, SnapshotPublisher::Changes>> told;
    auto subscription =
        publisher.subscribe ([&told] (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
                             { told.emplace_back (snapshot.setupName, changes); });

    handover.handOver (numbered (1));
    volume.send();
    volume.dispatchPendingMessages();
    EXPECT_TRUE (told.empty()) << "kept for the hand-over that holds it";

    handover.handOver (numbered (2));
    handover.handedOver.send();
    handover.handedOver.dispatchPendingMessages();
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, "2");
    EXPECT_EQ (told[0].second, static_cast<SnapshotPublisher::Changes> (SnapshotPublisher::volumeChange));

    told.clear();
    handover.handOver (numbered (4));
    handover.handedOver.send();
    handover.handedOver.dispatchPendingMessages();
    EXPECT_TRUE (told.empty()) << "a cycle's hand-over without announcements tells nobody";
    EXPECT_EQ (publisher.snapshot().setupName, "4");
}
