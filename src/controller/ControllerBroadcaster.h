#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** One of the controller's change broadcasters. send() posts one coalesced change message to the
    message thread (any thread may send; listeners run on the message thread) and counts the send,
    so that tests can see what an operation announced without running the message loop. */
class ControllerBroadcaster : public juce::ChangeBroadcaster
{
public:
    void send()
    {
        ++sends;
        sendChangeMessage();
    }

    int getSendCount() const { return sends.load(); }

private:
    std::atomic<int> sends{0};
};

/** The controller's nine change broadcasters, in their order. Listeners (the views, the snapshot's
    publisher) register with them; the controller's services send them. */
struct ControllerBroadcasters
{
    ControllerBroadcaster networkChanged;
    ControllerBroadcaster hardwareControlChanged;
    ControllerBroadcaster acousticSettingsChanged;
    ControllerBroadcaster groupChanged;
    ControllerBroadcaster volumeChanged;
    ControllerBroadcaster muteChanged;
    ControllerBroadcaster dimChanged;
    ControllerBroadcaster spareChanged; // views register with it; nothing sends it
    ControllerBroadcaster bassBypassChanged;
};
