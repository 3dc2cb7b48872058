/*
 * Holds one current snapshot and passes it to subscribers with a bit mask of what changed. An
 * announcement enters through changeListenerCallback, which either gathers its bit in `pending`
 * until the next hand-over or refreshes at once; refresh replaces `current` first and then calls
 * tell, so callbacks see the new state. A Subscription is a movable handle whose number finds the
 * entry to remove. `current`, `pending` and the subscriber list have no lock, so all of this has
 * to stay on one thread.
 */
#include "controller/SnapshotPublisher.h"

#include "controller/MainController.h"
#include "controller/SnapshotHandover.h"
#include "network/KNetAdapterNode.h"

#include <algorithm>
#include <utility>

SnapshotPublisher::SnapshotPublisher (MainController& controller) : SnapshotPublisher (sourceOf (controller)) {}

SnapshotPublisher::SnapshotPublisher (Source sourceToFollow) : source (std::move (sourceToFollow))
{
    // Fills `current` before anything can announce: snapshot() dereferences it without a check.
    refresh();

    for (const auto& [broadcaster, change] : source.broadcasters)
        broadcaster->addChangeListener (this);

    if (source.handOvers != nullptr)
        source.handOvers->addChangeListener (this);
}

SnapshotPublisher::~SnapshotPublisher()
{
    // The source holds plain pointers, so each broadcaster must still exist here.
    for (const auto& [broadcaster, change] : source.broadcasters)
        broadcaster->removeChangeListener (this);

    if (source.handOvers != nullptr)
        source.handOvers->removeChangeListener (this);
}

SnapshotPublisher::Source SnapshotPublisher::sourceOf (MainController& controller)
{
    Source s;
    s.make = [&controller] { return controller.makeSnapshot(); };
    s.broadcasters = {{&controller.networkChanged, networkChange},
                      {&controller.hardwareControlChanged, hardwareControlChange},
                      {&controller.acousticSettingsChanged, acousticSettingsChange},
                      {&controller.groupChanged, groupChange},
                      {&controller.volumeChanged, volumeChange},
                      {&controller.muteChanged, muteChange},
                      {&controller.dimChanged, dimChange},
                      {&controller.spareChanged, spareChange},
                      {&controller.bassBypassChanged, bassBypassChange},
                      {&controller.getCommandsRanBroadcaster(), commandsRanChange}};
    s.handedOver = [&controller] { return controller.getHandedOverSnapshot(); };
    s.handOvers = &controller.getSnapshotHandover().handedOver;
    s.liveAudio = [&controller] { return controller.makeAudioSnapshot(); };
    s.number = [&controller] { return controller.getSnapshotHandover().nextSequence(); };

    // Looked at once, as the source is built: an adapter node that appears later is not followed
    // by this source.
    if (auto* adapter = controller.getAdapterNode())
    {
        s.broadcasters.push_back ({&adapter->getLevelKnobBroadcaster(), potentiometerLevelChange});
        s.broadcasters.push_back ({&adapter->getHoldBroadcaster(), potentiometerStateChange});
        s.broadcasters.push_back ({&adapter->getRemoteBroadcaster(), microphoneStateChange});
    }

    return s;
}

namespace
{
// Levels are compared exactly, so the smallest difference counts. A field added to Audio has to be
// compared here too, or a live change in that field alone would not reach the pages.
bool sameAudio (const ControllerSnapshot::Audio& a, const ControllerSnapshot::Audio& b)
{
    return a.level == b.level && a.mute == b.mute && a.dim == b.dim && a.bassBypass == b.bassBypass &&
           a.calibrationBypass == b.calibrationBypass && a.standby == b.standby;
}
} // namespace

std::shared_ptr<const ControllerSnapshot> SnapshotPublisher::takeHandedOver() const
{
    auto newest = source.handedOver != nullptr ? source.handedOver() : nullptr;

    // Null sends refresh to its own maker; without a live reader the handed-over snapshot is used
    // as it is.
    if (newest == nullptr || source.liveAudio == nullptr)
        return newest;

    // A page's own level, mute or dim is set at once on this thread: shown before the controller
    // thread's next snapshot holds it.
    const auto live = source.liveAudio();

    if (sameAudio (live, newest->audio))
        return newest;

    // The handed-over snapshot is constant and may be held by others, so a copy is changed. It
    // keeps the sequence number of the one it was copied from.
    auto patched = std::make_shared<ControllerSnapshot> (*newest);
    patched->audio = live;
    return patched;
}

// While snapshots are handed over, `pending` is left alone here: with muteChange pending, refresh
// (periodicRefresh) tells only periodicRefresh, and muteChange follows at the hand-over.
void SnapshotPublisher::refresh (Changes changes)
{
    if (auto handed = takeHandedOver())
    {
        current = std::move (handed);
    }
    else
    {
        auto next =
            std::make_shared<ControllerSnapshot> (source.make != nullptr ? source.make() : ControllerSnapshot());
        // The shared counter keeps snapshots made here in one order with those handed over.
        next->sequence = source.number != nullptr ? source.number() : ++made;
        current = std::move (next);

        // Announced while a controller thread ran that has stopped since: this one holds them.
        if (changes != 0)
            changes |= std::exchange (pending, 0u);
    }

    // With no changes nobody is told and pending bits stay. On the path that makes its own
    // snapshot, muteChange (32) with volumeChange (16) pending is told as 48.
    tell (changes);
}

void SnapshotPublisher::tell (Changes changes)
{
    if (changes == 0)
        return;

    // Each page is handed the newest snapshot, kept alive through its call: an earlier page's own
    // refresh may have replaced it. A page that went meanwhile is not called; one that came is
    // told from the next change on.
    const auto toTell = subscribers;

    for (const auto& subscriber : toTell)
    {
        // Searched in the live list for every entry, since any callback before this one may have
        // altered it.
        const bool stillSubscribed =
            std::any_of (subscribers.begin(), subscribers.end(),
                         [&subscriber] (const Subscriber& s) { return s.identifier == subscriber.identifier; });

        if (!stillSubscribed)
            continue;

        // After a nested refresh this can be newer than the snapshot the round began with, while
        // `changes` stays that of this round.
        const auto snapshot = current;
        (*subscriber.callback) (*snapshot, changes);
    }
}

SnapshotPublisher::Subscription SnapshotPublisher::subscribe (Callback callback)
{
    if (callback == nullptr)
        return {};

    // Identifiers start at 1 and are not reused, so tell cannot mistake a newcomer for a
    // subscriber that left.
    subscribers.push_back ({++lastIdentifier, std::make_shared<Callback> (std::move (callback))});
    return Subscription (*this, lastIdentifier);
}

void SnapshotPublisher::unsubscribe (uint64_t identifier)
{
    // May run in the middle of tell, which walks its own copy of the list; an unknown identifier
    // removes nothing.
    subscribers.erase (std::remove_if (subscribers.begin(), subscribers.end(),
                                       [identifier] (const Subscriber& s) { return s.identifier == identifier; }),
                       subscribers.end());
}

//==============================================================================
SnapshotPublisher::Subscription::Subscription (Subscription&& other) noexcept
    : publisher (std::exchange (other.publisher, nullptr)), identifier (other.identifier)
{
}

SnapshotPublisher::Subscription& SnapshotPublisher::Subscription::operator= (Subscription&& other) noexcept
{
    // Without this check, assigning a subscription to itself would end it.
    if (this != &other)
    {
        reset();
        publisher = std::exchange (other.publisher, nullptr);
        identifier = other.identifier;
    }

    return *this;
}

SnapshotPublisher::Subscription::~Subscription()
{
    reset();
}

void SnapshotPublisher::Subscription::reset()
{
    // The pointer is cleared first, so a second reset, or the destructor of a moved-from handle,
    // does nothing.
    if (auto* owner = std::exchange (publisher, nullptr))
        owner->unsubscribe (identifier);
}

//==============================================================================
void SnapshotPublisher::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
{
    // `pending` is emptied before the pages are called, so bits added during their callbacks wait
    // for the next hand-over instead of being lost.
    if (broadcaster != nullptr && broadcaster == source.handOvers)
    {
        // A hand-over after another thread's change only replaces the snapshot: the page that
        // made a change reads it back itself.
        refresh (std::exchange (pending, 0u));
        return;
    }

    for (const auto& [followed, change] : source.broadcasters)
        if (followed == broadcaster)
        {
            // The controller thread's snapshot that holds this change is handed over after it
            // was announced: the pages are told then.
            if (source.handedOver != nullptr && source.handedOver() != nullptr)
                pending |= change;
            else
                refresh (change);

            return;
        }
}
