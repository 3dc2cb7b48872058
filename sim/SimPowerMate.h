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

    Pulling it out ends the reader's stream and takes it off the list; plugging it in again gives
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

    /** The errno of every open from now on; 0: the knob opens. */
    void setOpenError (int error);

    void unplug();
    void plugBack();
    bool isPlugged() const;

    int getOpenCount() const;

    /** The MSC_PULSELED values the reader has written to the knob since the last call. */
    std::vector<int> lights();

    /** Reads a scenario's "powerMate" entry: { "plugged": bool, "turns": n, "presses": n }. */
    void applyScenario (const juce::var& settings);

private:
    void plugInLocked();
    void unplugLocked();
    void sendLocked (const std::vector<input_event>& events);

    mutable std::mutex lock;
    int readerEnd = -1; // handed to the next open
    int knobEnd = -1;
    bool plugged = false;
    int openError = 0;
    int opens = 0;
    int clockMs = 0; // the knob's clock: each queued event a little later than the one before
};
} // namespace sim
