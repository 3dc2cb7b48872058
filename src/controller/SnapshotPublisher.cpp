#include "controller/SnapshotPublisher.h"

#include "controller/MainController.h"
#include "network/KNetAdapterNode.h"

#include <algorithm>
#include <utility>

SnapshotPublisher::SnapshotPublisher (MainController& controller) : SnapshotPublisher (sourceOf (controller)) {}

SnapshotPublisher::SnapshotPublisher (Source sourceToFollow) : source (std::move (sourceToFollow))
{
    refresh();

    for (const auto& [broadcaster, change] : source.broadcasters)
        broadcaster->addChangeListener (this);
}

SnapshotPublisher::~SnapshotPublisher()
{
    for (const auto& [broadcaster, change] : source.broadcasters)
        broadcaster->removeChangeListener (this);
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

    if (auto* adapter = controller.getAdapterNode())
    {
        s.broadcasters.push_back ({&adapter->getLevelKnobBroadcaster(), potentiometerLevelChange});
        s.broadcasters.push_back ({&adapter->getHoldBroadcaster(), potentiometerStateChange});
        s.broadcasters.push_back ({&adapter->getRemoteBroadcaster(), microphoneStateChange});
    }

    return s;
}

void SnapshotPublisher::refresh (Changes changes)
{
    auto next = std::make_shared<ControllerSnapshot> (source.make != nullptr ? source.make() : ControllerSnapshot());
    next->sequence = ++made;
    current = std::move (next);

    if (changes == 0)
        return;

    // Each page is handed the newest snapshot, kept alive through its call: an earlier page's own
    // refresh may have replaced it. A page that went meanwhile is not called; one that came is
    // told from the next change on.
    const auto toTell = subscribers;

    for (const auto& subscriber : toTell)
    {
        const bool stillSubscribed =
            std::any_of (subscribers.begin(), subscribers.end(),
                         [&subscriber] (const Subscriber& s) { return s.identifier == subscriber.identifier; });

        if (!stillSubscribed)
            continue;

        const auto snapshot = current;
        (*subscriber.callback) (*snapshot, changes);
    }
}

SnapshotPublisher::Subscription SnapshotPublisher::subscribe (Callback callback)
{
    if (callback == nullptr)
        return {};

    subscribers.push_back ({++lastIdentifier, std::make_shared<Callback> (std::move (callback))});
    return Subscription (*this, lastIdentifier);
}

void SnapshotPublisher::unsubscribe (uint64_t identifier)
{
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
    if (auto* owner = std::exchange (publisher, nullptr))
        owner->unsubscribe (identifier);
}

//==============================================================================
void SnapshotPublisher::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
{
    for (const auto& [followed, change] : source.broadcasters)
        if (followed == broadcaster)
        {
            refresh (change);
            return;
        }
}
