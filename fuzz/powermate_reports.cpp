// Feeds arbitrary knob reports and read results through the PowerMate reader's pass and getState.
//
// Input: a sequence of records. Each starts with a control byte: 0xFF a read error, 0xFE a
// time-out (ends the pass), 0xFD an unplug, 0xFC a plug-back, 0xFB a getState; otherwise the low
// three bits give a report length of 0 to 7, whose bytes follow. After every 16 records the reader
// makes a pass. The state stays finite and bounded by the reports a pass may read.

#include "control/knob/kvnPowerMateUSB.h"
#include "sim/SimPowerMate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr uint8_t readError = 0xFF, timeOut = 0xFE, unplug = 0xFD, plugBack = 0xFC, takeState = 0xFB;
constexpr int recordsPerPass = 16;

/** Quiet: the reader logs every open attempt. */
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void check (kvnPowerMateUSB& reader, float& total)
{
    float rotation = 0.0f;
    bool pressed = false, longPress = false;

    if (reader.getState (rotation, pressed, longPress))
    {
        if (!std::isfinite (rotation) || std::abs (rotation) > 4096.0f || (longPress && !pressed))
            std::abort();

        total += rotation;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    auto knob = std::make_shared<sim::SimPowerMate>();
    kvnPowerMateUSB reader (knob, false);
    reader.poll();
    float total = 0.0f;
    int records = 0;

    for (size_t i = 0; i < size;)
    {
        const uint8_t control = data[i++];

        if (control == readError)
            knob->queueReadError();
        else if (control == timeOut)
            reader.poll();
        else if (control == unplug)
            knob->unplug();
        else if (control == plugBack)
            knob->plugBack();
        else if (control == takeState)
            check (reader, total);
        else
        {
            const size_t length = std::min<size_t> (control & 0x07u, size - i);
            knob->queueReport (sim::SimPowerMate::Bytes (data + i, data + i + length));
            i += length;
        }

        if (++records % recordsPerPass == 0)
            reader.poll();
    }

    reader.poll();
    check (reader, total);
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
