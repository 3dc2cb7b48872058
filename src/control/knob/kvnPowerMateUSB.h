#pragma once

#include "network/HidTransport.h"
#include "setup/KnobReader.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The reader of a PowerMate USB knob (a rotary knob that is also a push button, a HID device).

    Its thread "PowermateUSB" opens the knob through the HID seam and polls its input reports: every
    200 ms while it is open, every 2000 ms while it is not. Each pass sums what it read into a small
    state - the rotation (0.5 dB per rotation report), a press flag (at least one button report)
    and a long-press flag (more than five button reports in one pass) - which the controller takes
    and resets with getState() once per cycle. The reader does not act on the state itself.

    A pass reads at most 256 reports, so an endless sender cannot hold the read lock; a read error
    closes the knob, and the next pass looks for it again. Reports shorter than two bytes carry
    nothing and are ignored. The read lock covers each pass and getState(); the open lock covers
    open() and close(), taken after the read lock. */
class kvnPowerMateUSB : public juce::Thread, public KnobReader
{
public:
    static constexpr uint16_t vendorId = 0x077D;
    static constexpr uint16_t productId = 0x0410;
    static constexpr int reportLength = 7;          // bytes of the knob's input report
    static constexpr int connectedIntervalMs = 200; // pause between passes while the knob is open
    static constexpr int absentIntervalMs = 2000;   // pause between opening attempts while it is not
    static constexpr int readTimeoutMs = 5;         // per report read in a pass
    static constexpr int maxReportsPerPass = 256;   // bound of one pass, whatever the knob sends
    static constexpr int longPressReports = 5;      // more button reports than this in a pass: long press
    static constexpr uint8_t buttonReport = 1;      // byte 0 of a button report
    static constexpr float rotationStepDb = 0.5f;   // each rotation report moves the level this much
    static constexpr int stopTimeoutMs = 10000;     // generous: the thread's waits end at once on a stop

    static const juce::String readyText;     // "USB connection for Powermate ready"
    static const juce::String notOpenedText; // "USB connection for Powermate could not be opened"

    /** Starts the thread at once unless startThread is false (tests call poll() themselves). */
    explicit kvnPowerMateUSB (std::shared_ptr<HidTransport> transport, bool startReading = true);

    /** What makes a started reader of the knob behind this transport (given to the controller). */
    static KnobReader::Factory factory (std::shared_ptr<HidTransport> transport);

    /** Stops the thread (never by force), then closes the knob. */
    ~kvnPowerMateUSB() override;

    void run() override;

    /** Searches for the knob and opens the first one listed; true when connected afterwards. */
    bool open();

    /** Closes the knob, if open. */
    void close();

    /** One pass: opens the knob when it is not connected, else reads its queued reports. */
    void poll();

    /** Under the read lock: false while not connected (the outputs untouched); otherwise hands out
        the rotation and both flags, resets them and returns true. */
    bool getState (float& rotation, bool& pressed, bool& longPress) override;

    bool isConnected() const { return connected.load(); }

private:
    bool openLocked();
    void closeLocked();
    void takeReport (const uint8_t* report, int length, int& presses);

    std::shared_ptr<HidTransport> transport;
    std::unique_ptr<HidDevice> device;
    float rotation = 0.0f;
    bool pressed = false;
    bool longPress = false;
    std::atomic<bool> connected{false};
    std::mutex readLock;
    std::mutex openLock;

    JUCE_DECLARE_NON_COPYABLE (kvnPowerMateUSB)
};
