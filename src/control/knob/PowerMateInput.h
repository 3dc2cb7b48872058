#pragma once

#include "control/knob/InputEventSource.h"
#include "setup/KnobReader.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

struct input_event;

/** The reader of a PowerMate USB knob on Linux, through the kernel's input layer. The kernel's own
    PowerMate driver takes the knob (it never gets a hidraw node) and gives it an event node,
    /dev/input/eventN, that reports a turn as REL_DIAL (its sign the direction), the button as BTN_0
    (1 down, 0 up) and takes MSC_PULSELED for the light in its ring.

    Its thread "PowermateInput" looks for the knob among the input devices by its ids every 2000 ms
    while it is not open, and reads its queued events every 200 ms while it is. Each pass sums what
    it read into a small state - the rotation (0.5 dB per REL_DIAL event), a press flag (a button
    released) and a long-press flag (a button held for at least longPressMs, by the events' own
    times) - which the controller takes and resets with getState() once per cycle. While the knob
    is the reader's its light is on; the reader puts it out when it stops.

    A pass reads at most maxEventsPerPass events; a read error or the node's end (the knob pulled
    out) closes the knob, and the next pass looks for it again, so a knob plugged in again is read
    again. A knob that is there but cannot be opened is logged once, with the reason and what the
    user can do about it. The read lock covers each pass and getState(). */
class PowerMateInput : public juce::Thread, public KnobReader
{
public:
    static constexpr uint16_t vendorId = 0x077D;
    static constexpr uint16_t productId = 0x0410;
    static constexpr int connectedIntervalMs = 200; // pause between passes while the knob is open
    static constexpr int absentIntervalMs = 2000;   // pause between searches while it is not
    static constexpr int maxEventsPerPass = 1024;   // bound of one pass, whatever the knob sends
    static constexpr int longPressMs = 1000;        // a button held this long is a long press
    static constexpr float rotationStepDb = 0.5f;   // each turn event moves the level this much
    static constexpr int lightOn = 0xFF;            // MSC_PULSELED: full brightness, no pulsing
    static constexpr int lightOff = 0;
    static constexpr int stopTimeoutMs = 10000; // generous: the thread's waits end at once on a stop

    static const juce::String readyText;     // "USB connection for Powermate ready"
    static const juce::String notOpenedText; // "USB connection for Powermate could not be opened"

    /** Starts the thread at once unless startReading is false (tests call poll() themselves). */
    explicit PowerMateInput (std::shared_ptr<InputEventSource> source, bool startReading = true);

    /** What makes a started reader of the knob among the machine's input devices. */
    static KnobReader::Factory factory();

    /** What makes a started reader of the knob that this source finds (the simulator's). */
    static KnobReader::Factory factory (std::shared_ptr<InputEventSource> source);

    /** Stops the thread (never by force), puts the light out and closes the knob. */
    ~PowerMateInput() override;

    void run() override;

    /** One pass: looks for the knob and opens it when it is not open, else reads its queued events. */
    void poll();

    /** Under the read lock: false while not connected (the outputs untouched); otherwise hands out
        the rotation and both flags, resets them and returns true. */
    bool getState (float& rotation, bool& pressed, bool& longPress) override;

    bool isConnected() const { return fd.load() >= 0; }

    /** The line logged when the knob is there but cannot be opened (`reason`, as strerror words). */
    static juce::String deniedText (const juce::String& node, const juce::String& reason);

private:
    void open();
    void close();
    void readEvents();
    void take (const input_event& event);
    void setLight (int value);

    std::shared_ptr<InputEventSource> source;
    std::atomic<int> fd{-1};
    juce::String lastProblem; // what was logged of the last failed search, so it is logged once
    float rotation = 0.0f;
    bool pressed = false;
    bool longPress = false;
    bool buttonDown = false;
    juce::int64 downAtUs = 0; // the button's down event's time
    std::mutex readLock;

    JUCE_DECLARE_NON_COPYABLE (PowerMateInput)
};
