#pragma once

#include "network/HidTransport.h"

#include <deque>
#include <mutex>
#include <vector>

namespace sim
{
/** A simulated PowerMate knob (HID 0x077D/0x0410) behind the HID seam, scripted by tests and by a
    scenario's "powerMate" entry. Queued reads come back in order (reports, read errors); with the
    queue empty a read times out at once, or, while the knob is set to stream endlessly, returns
    another rotation report. Unplugging takes it off the list and makes open handles fail. */
class SimPowerMate : public HidTransport
{
public:
    using Bytes = std::vector<uint8_t>;

    static const juce::String knobPath;
    static constexpr uint16_t vendorId = 0x077D;
    static constexpr uint16_t productId = 0x0410;
    static constexpr int reportLength = 7;

    bool init() override { return true; }
    void exit() override {}
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> openPath (const juce::String& path) override;

    /** Rotation reports: `steps` > 0 turn up, < 0 turn down, one report per step. */
    void queueTurn (int steps);

    /** Button reports (one per poll of a held button). */
    void queuePress (int reports);

    /** Any report, as read (no report id). */
    void queueReport (Bytes report);

    /** The next read fails (-1), as when the knob is pulled out during a pass. */
    void queueReadError();

    /** Every read with nothing queued returns another "turn up" report. */
    void setEndless (bool endless);

    void unplug();
    void plugBack();
    bool isPlugged() const;

    int getOpenCount() const;
    int getReadCount() const;
    int getQueuedReads() const;

    /** Used by the open handle. */
    int read (uint8_t* buffer, size_t capacity, int generation);
    bool isLive (int generation) const;

    /** Reads a scenario's "powerMate" entry: { "plugged": bool, "turns": n, "presses": n,
        "endless": bool }. */
    void applyScenario (const juce::var& settings);

private:
    struct Read
    {
        int result = 0;
        Bytes report;
    };

    mutable std::mutex lock;
    std::deque<Read> queue;
    bool plugged = true;
    bool endless = false;
    int generation = 0;
    int opens = 0;
    int reads = 0;
};
} // namespace sim
