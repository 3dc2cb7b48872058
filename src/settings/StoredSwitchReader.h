#pragma once

#include "platform/JobRunner.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class MainController;

/** Reads devices' Stored switches as jobs of a runner of one thread, one list at a time, so that a
    window never waits for the network: each read is a request to the device, a job of its own
    whose completion tells the answer on the message thread, unless the reader is gone by then.
    request() while a list is under way is refused (the caller asks again later). */
class StoredSwitchReader
{
public:
    enum class State
    {
        notAvailable, ///< no switch, no model, or no such device
        on,
        off,    ///< also a device that is offline or does not answer
        notRead ///< the list was stopped while the read waited for the bus: the answer is not told
    };

    /** Reads one device (on the worker). */
    using Read = std::function<State (const juce::String& serial)>;

    /** One answer (on the message thread). */
    using Answer = std::function<void (const juce::String& serial, State state)>;

    StoredSwitchReader (Read read, Answer answer);

    /** Ends the list under way after its current read (a read still waiting for the controller
        thread is given up) and waits for it. */
    ~StoredSwitchReader();

    /** Reads the devices in order; false, nothing started, while a list is under way. */
    bool request (const juce::StringArray& serials);

    bool isBusy() const { return busy.load(); }

    /** Waits for the list under way; true when none runs (any more). */
    bool waitUntilIdle (int timeoutMs);

    /** The read of the device of this serial text in the controller's open setup, asked of the
        controller thread (the worker waits for it, never the window); notRead when the list was
        stopped while the read waited behind a device sequence. */
    static Read fromController (MainController& controller);

    /** The text a state shows as: "On", "Off" or "N/A". */
    static juce::String text (State state);

private:
    Read read;
    Answer answer;
    std::atomic<bool> busy{false};
    JobRunner reads{"Stored switch", 1}; // last: its jobs end, and their answers are dropped, before what they use goes

    JUCE_DECLARE_NON_COPYABLE (StoredSwitchReader)
};
