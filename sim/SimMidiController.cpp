/*
 * Carries MIDI messages in two directions. Messages queued by send are taken by the surface's
 * thread in run and handed by deliver to the receiver of the open input; messages the system sends
 * go straight into received on the sender's own thread. The queue, the input side and the output
 * side each have a lock, and run gives up the queue's lock before deliver takes the input's. Open
 * ports register themselves with the controller and keep a reference to it, so they must be
 * destroyed before it.
 */
#include "sim/SimMidiController.h"

#include <chrono>

namespace sim
{
// The port opened last is the one that is fed, since each new port overwrites the controller's
// pointer. The receiver is held by reference and must outlive the port.
class SimMidiController::InputPort final : public MidiInputPort
{
public:
    InputPort (SimMidiController& ownerToUse, MidiInputReceiver& receiverToUse)
        : owner (ownerToUse), receiver (receiverToUse)
    {
        std::lock_guard<std::mutex> guard (owner.inputLock);
        owner.openInputPort = this;
    }

    ~InputPort() override
    {
        // Waits for a message being handed over: none reaches the receiver after this returns.
        std::lock_guard<std::mutex> guard (owner.inputLock);

        // An older port that closes after a newer one was opened must not disconnect the newer
        // one.
        if (owner.openInputPort == this)
            owner.openInputPort = nullptr;
    }

    void start() override
    {
        std::lock_guard<std::mutex> guard (owner.inputLock);
        started = true;
    }

    juce::String getName() const override { return deviceName; }

    SimMidiController& owner;
    MidiInputReceiver& receiver;
    bool started = false; // under the owner's inputLock
};

class SimMidiController::OutputPort final : public MidiOutputPort
{
public:
    explicit OutputPort (SimMidiController& ownerToUse) : owner (ownerToUse)
    {
        std::lock_guard<std::mutex> guard (owner.outputLock);
        owner.openOutputPort = this;
    }

    ~OutputPort() override
    {
        std::lock_guard<std::mutex> guard (owner.outputLock);

        if (owner.openOutputPort == this)
            owner.openOutputPort = nullptr;
    }

    void sendMessageNow (const RawMidiMessage& message) override { owner.received (message); }

private:
    SimMidiController& owner;
};

SimMidiController::SimMidiController (MidiPorts* otherPortsToUse) : otherPorts (otherPortsToUse)
{
    // The thread starts in the constructor's body, when every member it uses has been initialised.
    surfaceThread = std::thread ([this] { run(); });
}

SimMidiController::~SimMidiController()
{
    {
        std::lock_guard<std::mutex> guard (queueLock);
        // Set under the lock so that the thread cannot miss it between testing its condition and
        // falling asleep. A message already being delivered is finished; those still queued are
        // dropped, because run looks at this flag first.
        stopping = true;
    }
    queueChanged.notify_all();
    surfaceThread.join();
}

juce::Array<MidiDeviceEntry> SimMidiController::getInputDevices()
{
    juce::Array<MidiDeviceEntry> devices;
    devices.add (MidiDeviceEntry{deviceName, inputIdentifier});

    if (otherPorts != nullptr)
        devices.addArray (otherPorts->getInputDevices());

    return devices;
}

juce::Array<MidiDeviceEntry> SimMidiController::getOutputDevices()
{
    juce::Array<MidiDeviceEntry> devices;
    devices.add (MidiDeviceEntry{deviceName, outputIdentifier});

    if (otherPorts != nullptr)
        devices.addArray (otherPorts->getOutputDevices());

    return devices;
}

std::unique_ptr<MidiInputPort> SimMidiController::openInput (const juce::String& identifier,
                                                             MidiInputReceiver& receiver)
{
    if (identifier == inputIdentifier)
        return std::make_unique<InputPort> (*this, receiver);

    return otherPorts != nullptr ? otherPorts->openInput (identifier, receiver) : nullptr;
}

std::unique_ptr<MidiOutputPort> SimMidiController::openOutput (const juce::String& identifier)
{
    if (identifier == outputIdentifier)
        return std::make_unique<OutputPort> (*this);

    return otherPorts != nullptr ? otherPorts->openOutput (identifier) : nullptr;
}

void SimMidiController::send (const RawMidiMessage& message)
{
    {
        std::lock_guard<std::mutex> guard (queueLock);
        queue.push_back (message);
    }
    // Both the surface's thread and callers of waitUntilSent sleep on this condition, so waking
    // just one could wake the wrong one.
    queueChanged.notify_all();
}

void SimMidiController::moveControl (int channel, int controller, int value)
{
    send (RawMidiMessage::controllerEvent (channel, controller, value));
}

void SimMidiController::sweepControl (int channel, int controller, int from, int to)
{
    const int direction = to >= from ? 1 : -1;

    // The end test comes after the sending, so both ends are included: from 10 to 7 sends 10, 9,
    // 8, 7, and equal ends send one message.
    for (int value = from;; value += direction)
    {
        moveControl (channel, controller, value);

        if (value == to)
            break;
    }
}

bool SimMidiController::waitUntilSent (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (queueLock);
    // An empty queue is not enough: the last message leaves the queue before it reaches the
    // receiver, and delivering covers that gap.
    return queueChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                  [this] { return queue.empty() && !delivering; });
}

void SimMidiController::run()
{
    std::unique_lock<std::mutex> guard (queueLock);

    for (;;)
    {
        queueChanged.wait (guard, [this] { return stopping || !queue.empty(); });

        if (stopping)
            return;

        auto message = std::move (queue.front());
        queue.pop_front();
        // Set before the lock is released, so no waiter sees an empty queue while this message is
        // still in hand. Delivering without the queue's lock lets the receiver, or another thread,
        // call send meanwhile.
        delivering = true;
        guard.unlock();
        deliver (message);
        guard.lock();
        delivering = false;
        queueChanged.notify_all();
    }
}

void SimMidiController::deliver (const RawMidiMessage& message)
{
    auto stamped = message;
    // The stamp is the time of delivery, not of queueing, in seconds: a counter of 12500 ms gives
    // 12.5.
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() / 1000.0);

    // Held during the callback, so the receiver must not close or start the port from inside it,
    // nor ask isInputOpen: the mutex is not recursive.
    std::lock_guard<std::mutex> guard (inputLock);

    if (openInputPort != nullptr && openInputPort->started)
        openInputPort->receiver.handleIncomingMidiMessage (deviceName, stamped);
}

void SimMidiController::received (const RawMidiMessage& message)
{
    std::lock_guard<std::mutex> guard (outputLock);
    receivedMessages.push_back (message);

    // Only well-formed control changes move a shown value, so the data bytes are read from
    // complete messages; anything else is just logged.
    if (message.isControlChange() && message.isWellFormed())
        shownValues[{message.getChannel(), message.getDataByte (1)}] = message.getDataByte (2);
}

int SimMidiController::getShownValue (int channel, int controller) const
{
    std::lock_guard<std::mutex> guard (outputLock);
    const auto found = shownValues.find ({channel, controller});
    return found != shownValues.end() ? found->second : -1;
}

std::vector<RawMidiMessage> SimMidiController::getReceived() const
{
    std::lock_guard<std::mutex> guard (outputLock);
    return receivedMessages;
}

void SimMidiController::clearReceived()
{
    std::lock_guard<std::mutex> guard (outputLock);
    // The shown values stay: getShownValue still gives the last value sent before the clearing.
    receivedMessages.clear();
}

bool SimMidiController::isInputOpen() const
{
    std::lock_guard<std::mutex> guard (inputLock);
    return openInputPort != nullptr;
}

bool SimMidiController::isInputStarted() const
{
    std::lock_guard<std::mutex> guard (inputLock);
    return openInputPort != nullptr && openInputPort->started;
}

bool SimMidiController::isOutputOpen() const
{
    std::lock_guard<std::mutex> guard (outputLock);
    return openOutputPort != nullptr;
}
} // namespace sim
