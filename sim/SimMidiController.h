#pragma once

#include "control/midi/MidiPorts.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sim
{
/** A simulated MIDI control surface: one input and one output device named
    "ORV Simulated MIDI Controller", listed before the devices of the ports it wraps (the machine's,
    when the program runs with --sim). What is moved on the surface is sent from the surface's own
    thread to the open input, as a real input's thread would; what the system sends to the output is
    kept and shown as the surface's control values. */
class SimMidiController final : public MidiPorts
{
public:
    static constexpr const char* deviceName = "ORV Simulated MIDI Controller";
    static constexpr const char* inputIdentifier = "sim-midi-controller-in";
    static constexpr const char* outputIdentifier = "sim-midi-controller-out";

    /** otherPorts (may be null) lists and opens every device other than the simulated ones. */
    explicit SimMidiController (MidiPorts* otherPorts = nullptr);
    ~SimMidiController() override;

    juce::Array<MidiDeviceEntry> getInputDevices() override;
    juce::Array<MidiDeviceEntry> getOutputDevices() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputReceiver& receiver) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

    /** Queues a message for the surface's thread. Messages reach the input only while it is open and
        started; otherwise they are lost, as with a cable to a closed port. */
    void send (const RawMidiMessage& message);
    /** Queues one control change (channel 1..16). */
    void moveControl (int channel, int controller, int value);
    /** Queues a fader movement: every value from `from` to `to`, one control change each. */
    void sweepControl (int channel, int controller, int from, int to);
    /** Waits until the surface's thread has handed every queued message on; false on time-out. */
    bool waitUntilSent (int timeoutMs);

    /** The last value the system sent to a controller of a channel, -1 when none came. */
    int getShownValue (int channel, int controller) const;
    /** Every message the system sent to the output, in order. */
    std::vector<RawMidiMessage> getReceived() const;
    void clearReceived();

    bool isInputOpen() const;
    bool isInputStarted() const;
    bool isOutputOpen() const;

private:
    class InputPort;
    class OutputPort;

    void run();
    void deliver (const RawMidiMessage& message);
    void received (const RawMidiMessage& message);

    MidiPorts* otherPorts;

    mutable std::mutex inputLock; // the open input; held while a message is handed to it
    InputPort* openInputPort = nullptr;

    mutable std::mutex outputLock;
    const OutputPort* openOutputPort = nullptr;
    std::vector<RawMidiMessage> receivedMessages;
    std::map<std::pair<int, int>, int> shownValues;

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<RawMidiMessage> queue;
    bool delivering = false;
    bool stopping = false;
    std::thread surfaceThread;
};
} // namespace sim
