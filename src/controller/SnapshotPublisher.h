#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class MainController;

/** Keeps the latest ControllerSnapshot for the pages and tells them what changed.

    It listens to the controller's nine change broadcasters, the adapter node's three and the
    controller's end of queued commands (a page's bus sequence, run on the controller thread), and
    tells its listeners which change it was, with a snapshot that holds it. A page asks for a
    refresh after its own commands (which announce nothing) and now and then for the meters and
    the online states (the main view's 500 ms timer).

    While the controller thread runs, that thread makes the snapshot after each command and cycle
    and hands it over whole (SnapshotHandover): a refresh takes the newest one handed over and
    never waits for the setup's owner; an announcement is kept until the next hand-over, which comes
    after it, and told then. The system audio state (atomics, set at once by the pages' own level,
    mute and dim) is read live and put over the handed-over one when it differs. While no
    controller thread runs (tests, the first moments of a start, after its stop), the publisher
    makes the snapshot itself in a turn of the owner (MainController::makeSnapshot) after each
    announcement and refresh.

    The snapshot is shared as a pointer to a constant value: a page may keep the one it was given
    as long as it likes; it never changes. Message thread only (the broadcasters call their
    listeners there). The controller must outlive the publisher. */
class SnapshotPublisher final : private juce::ChangeListener
{
public:
    /** What changed, by the broadcaster that announced it; several may come at once. */
    enum Change : juce::uint32
    {
        networkChange = 1u << 0,
        hardwareControlChange = 1u << 1,
        acousticSettingsChange = 1u << 2,
        groupChange = 1u << 3,
        volumeChange = 1u << 4,
        muteChange = 1u << 5,
        dimChange = 1u << 6,
        spareChange = 1u << 7,
        bassBypassChange = 1u << 8,
        potentiometerLevelChange = 1u << 9,  ///< the adapter's level knob
        potentiometerStateChange = 1u << 10, ///< the adapter's wired potentiometer plugged or not
        microphoneStateChange = 1u << 11,    ///< the measurement microphone plugged or not
        periodicRefresh = 1u << 12,          ///< meters, clip and online states
        commandsRanChange = 1u << 13         ///< commands queued for the controller thread ran
    };

    using Changes = juce::uint32;

    /** What a page does with a new snapshot and the changes that led to it. */
    using Callback = std::function<void (const ControllerSnapshot& snapshot, Changes changes)>;

    /** A page's place among those told of changes; it stops being told when this goes. */
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription (Subscription&& other) noexcept;
        Subscription& operator= (Subscription&& other) noexcept;
        ~Subscription();

        /** Stops being told (also done by the destructor). */
        void reset();

        bool isActive() const { return publisher != nullptr; }

    private:
        friend class SnapshotPublisher;
        Subscription (SnapshotPublisher& owner, uint64_t id) : publisher (&owner), identifier (id) {}

        SnapshotPublisher* publisher = nullptr;
        uint64_t identifier = 0;
    };

    /** Where snapshots come from: how one is made and the broadcasters that announce changes. */
    struct Source
    {
        Source() = default;

        /** Made by the publisher itself after each announcement (no controller thread). */
        Source (std::function<ControllerSnapshot()> maker,
                std::vector<std::pair<juce::ChangeBroadcaster*, Change>> announcing)
            : make (std::move (maker)), broadcasters (std::move (announcing))
        {
        }

        std::function<ControllerSnapshot()> make;
        std::vector<std::pair<juce::ChangeBroadcaster*, Change>> broadcasters;

        /** The newest snapshot handed over while a controller thread makes them; nullptr while
            none does (the publisher makes its own). Empty: always made here. */
        std::function<std::shared_ptr<const ControllerSnapshot>()> handedOver;

        /** Sent after each hand-over (with handedOver). */
        juce::ChangeBroadcaster* handOvers = nullptr;

        /** The system audio state read now, without a lock. */
        std::function<ControllerSnapshot::Audio()> liveAudio;

        /** The next snapshot number, shared with the hand-over; empty: the publisher's own count. */
        std::function<uint64_t()> number;
    };

    /** Follows the controller and its adapter node. */
    explicit SnapshotPublisher (MainController& controller);

    explicit SnapshotPublisher (Source source);
    ~SnapshotPublisher() override;

    /** The latest snapshot (never null). */
    std::shared_ptr<const ControllerSnapshot> get() const { return current; }
    const ControllerSnapshot& snapshot() const { return *current; }

    /** Makes the snapshot again now. Listeners hear of it when changes is not empty; a page that
        refreshes after its own command passes none and reads the result itself. */
    void refresh (Changes changes = 0);

    /** The callback is told of every change from now on, until the subscription goes. A callback
        may subscribe and unsubscribe (itself too, also by deleting its page) while it is told. The
        publisher must outlive its subscriptions. */
    [[nodiscard]] Subscription subscribe (Callback callback);

    /** The broadcasters a controller's publisher follows, with the change each announces. */
    static Source sourceOf (MainController& controller);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The newest handed-over snapshot, the live audio state put over it; nullptr while the
        publisher makes its own. */
    std::shared_ptr<const ControllerSnapshot> takeHandedOver() const;
    void tell (Changes changes);

    Source source;
    std::shared_ptr<const ControllerSnapshot> current;
    uint64_t made = 0;
    Changes pending = 0; ///< announced, waiting for the hand-over that holds them
    void unsubscribe (uint64_t identifier);

    struct Subscriber
    {
        uint64_t identifier;
        std::shared_ptr<Callback> callback; ///< kept alive through its call, even when it unsubscribes
    };

    std::vector<Subscriber> subscribers;
    uint64_t lastIdentifier = 0;

    JUCE_DECLARE_NON_COPYABLE (SnapshotPublisher)
};
