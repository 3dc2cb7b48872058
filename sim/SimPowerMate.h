#pragma once

#include "control/knob/InputEventSource.h"

#include <mutex>
#include <vector>

struct input_event;

namespace sim
{
/** A simulated PowerMate knob as the kernel's input layer shows it, for the program's own reader
    (PowerMateInput): one event node whose stream is one end of a socket pair. The knob writes the
    kernel's input_event records into its end - a turn as REL_DIAL, the button as BTN_0, each
    stamped by the knob's own clock - and reads what the reader writes back (MSC_PULSELED, its
    light). Scripted by tests and by a scenario's "powerMate" entry.

    Every open of the node gets a stream of its own, as the kernel's event node gives each of its
    readers; every stream gets every event from its open on (a stream is ready from the plug-in, so
    what the knob sends before the first open waits for it). A batch of events is written to a
    stream in whole records: what does not fit into its buffer is lost whole, as events the kernel
    drops, and what follows reads right.

    Pulling it out ends every reader's stream and takes it off the list; plugging it in again gives
    a fresh stream to the next open. An open error (EACCES: a knob that is not the user's) makes
    the opens fail with it while it is set. Any thread. */
class SimPowerMate final : public InputEventSource
{
public:
    static const juce::String node; // the knob's event node, as the input layer would name it
    static constexpr uint16_t vendorId = 0x077D;
    static constexpr uint16_t productId = 0x0410;
    static constexpr int pressMs = 150; // how long queuePress() holds the button unless told

    /** Plugged in, or not. */
    explicit SimPowerMate (bool plugged = true);
    ~SimPowerMate() override;

    juce::String find (uint16_t vendorId, uint16_t productId) override;
    int open (const juce::String& node) override;

    /** Turn events: `steps` > 0 turn up, < 0 turn down, one REL_DIAL event per step. */
    void queueTurn (int steps);

    /** A press: the button down, and up again `heldMs` later by the knob's clock. */
    void queuePress (int heldMs = pressMs);

    /** The knob sends these events as they are (their times its own). Nothing while pulled out. */
    void send (const std::vector<input_event>& events);

    /** One event of any kind, stamped `afterMs` after the knob's last one by the knob's clock. */
    void queueEvent (uint16_t type, uint16_t code, int value, int afterMs);

    /** The errno of every open from now on; 0: the knob opens. */
    void setOpenError (int error);

    void unplug();
    void plugBack();

    /** The MSC_PULSELED values the readers have written to the knob since the last call. */
    std::vector<int> lights();

    /** Reads a scenario's "powerMate" entry: { "plugged": bool, "turns": n, "presses": n }. */
    void applyScenario (const juce::var& settings);

private:
    bool openStreamLocked();
    void unplugLocked();
    void sendLocked (const std::vector<input_event>& events);

    std::mutex lock;
    int readerEnd = -1;        // of the stream ready for the next open
    std::vector<int> knobEnds; // the knob's end of every stream, the ready one's too
    bool plugged = false;
    int openError = 0;
    int clockMs = 0; // the knob's clock: each queued event a little later than the one before
};
} // namespace sim
